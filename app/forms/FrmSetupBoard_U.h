// The position editor: a modal dialog with its own board view in setup mode
// where discs are placed and removed with the mouse on the bound game's
// board copy, the board cleared and the side to move chosen.
#pragma once

#include <QDialog>
#include <QGroupBox>
#include <QStringList>

#include <vector>

#include "BookBoard.h"

class QButtonGroup;
class QFrame;
class QPushButton;
class QRadioButton;

namespace kelvaris {

class TBoardForm;
class TGameInfo;
class TSkinFrame;

// A titled group of radio buttons with one item selected, its items
// replaceable as texts.
class TRadioGroup : public QGroupBox {
public:
    TRadioGroup(const QString& title, const QStringList& items, QWidget* parent);
    int ItemIndex() const;
    void SetItemIndex(int index);
    void SetItems(const QStringList& items); // keeps the buttons, changes their texts
    QRadioButton* Item(int index) const;
    int ItemCount() const { return static_cast<int>(Buttons.size()); }
    QButtonGroup* Group = nullptr;

private:
    std::vector<QRadioButton*> Buttons;
};

class TFrmSetupBoard : public QDialog {
    Q_OBJECT
public:
    explicit TFrmSetupBoard(QWidget* parent = nullptr);
    ~TFrmSetupBoard() override;

    // Binds the view to game; the caller also loads the skin into BoardView.
    void SetGame(TGameInfo* game);
    // The edited board and the chosen side to move.
    void GetPosition(TBookBoard& position) const;

    // Chosen colour -> the view's SetupStone (1, -1, 0).
    void spStonesClick();
    void spSkinButton3Click(); // clear board
    void spSkinButton1Click(); // ready: accept (1)
    void spSkinButton2Click(); // cancel: reject

    TBoardForm* BoardView = nullptr;
    QFrame* spSkinPanel2 = nullptr;
    QFrame* spPaintPanel = nullptr;
    QFrame* spSkinPanel1 = nullptr;
    TRadioGroup* spStones = nullptr;
    TRadioGroup* spPlayer = nullptr;
    QPushButton* spSkinButton3 = nullptr;
    QPushButton* spSkinButton1 = nullptr;
    QPushButton* spSkinButton2 = nullptr;
    // Not sizeable, no caption buttons, snapping to the screen edges.
    TSkinFrame* spKelvarisSkin = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
};

} // namespace kelvaris
