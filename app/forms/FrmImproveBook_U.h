// The improve-book dialog: the computer plays a chosen number of games
// against itself on the main game, taking book moves where the book has
// them, and learns each finished game into the book.
#pragma once

#include <QDialog>

#include <exception>
#include <functional>

class QButtonGroup;
class QGroupBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QSpinBox;

namespace kelvaris {

class TGameInfo;
class TBook;
class TSkinFrame;

class TFrmImproveBook : public QDialog {
    Q_OBJECT
public:
    explicit TFrmImproveBook(QWidget* owner = nullptr);

    // Cancel was pressed during or before a run.
    bool Cancelled = false;
    // The game that plays and learns: the main window's main game, with a book.
    TGameInfo* GameInfo = nullptr;
    // Games of a run.
    int GamesCount = 1;
    // Errors of a run go here (the program's message window); the dialog stays.
    std::function<void(const std::exception&)> OnError;

    QLabel* imgPicture = nullptr;
    QGroupBox* rgGamesCount = nullptr;
    QButtonGroup* rgGamesCountButtons = nullptr;
    QSpinBox* edtGamesCount = nullptr;
    QProgressBar* prgBookLearning = nullptr;
    QProgressBar* prgGames = nullptr;
    QPushButton* spBtnStart = nullptr;
    QPushButton* bsSkinButton1 = nullptr;
    TSkinFrame* SkinFrame = nullptr;

    void ResetGauges();
    void rgGamesCountClick(int item);
    void edtGamesCountChange(int value);
    void spBtnStartClick();
    void bsSkinButton1Click();
    // The count and progress events of a learning.
    void LearnCount(TBook& sender, int n);
    void LearnProgress(TBook& sender, int n);

    bool Running() const { return InRun; }
    // Ends a run at once, its search included, and closes the dialog: the
    // program is closing.
    void Abandon();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void PlayGames();
    bool InRun = false;
    bool CloseWhenDone = false;
};

} // namespace kelvaris
