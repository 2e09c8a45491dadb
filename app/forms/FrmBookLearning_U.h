// The dialog shown while a finished game is learned into the book: the
// progress of the learning searches and a Cancel button.
#pragma once

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;

namespace kelvaris {

class TGameInfo;
class TSkinFrame;

class TFrmBookLearning : public QDialog {
    Q_OBJECT
public:
    explicit TFrmBookLearning(QWidget* owner = nullptr);

    // The game whose book learns; its book is aborted by Cancel.
    TGameInfo* GameInfo = nullptr;

    QLabel* imgPicture = nullptr;
    QProgressBar* prgBookLearning = nullptr;
    QProgressBar* prgGames = nullptr;
    QPushButton* bsSkinButton1 = nullptr;
    TSkinFrame* SkinFrame = nullptr;

    // Cancel: the learning stops at its next check and the book is not
    // saved; the dialog stays until the learning's end frees it.
    void bsSkinButton1Click();

protected:
    void showEvent(QShowEvent* event) override;
    // Closing the dialog is a Cancel; the learning's end frees it.
    void closeEvent(QCloseEvent* event) override;
    void reject() override;
};

// A progress bar that shows its text followed by the percentage.
void SetGaugeText(QProgressBar* bar, const QString& text);
// The gauge's maximum; a maximum of 0 shows an empty gauge (Qt would show
// an endlessly moving busy bar).
void SetGaugeMaximum(QProgressBar* bar, int maximum);

} // namespace kelvaris
