/*
 * Provides the position editor and the radio group it uses. TRadioGroup wraps a QButtonGroup whose
 * button ids equal the item indices, so the checked id is the selected item. The dialog is fixed
 * at 594 by 412 and made of two panels: on the left a setup-mode board view inside a 369 px paint
 * panel, and on the right the disc colour, the side to move and three buttons. The colour choice
 * feeds BoardView->SetupStone. GetPosition reads the board bytes and the side to move from the
 * view and the group.
 */
#include "FrmSetupBoard_U.h"

#include <QButtonGroup>
#include <QFrame>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include <algorithm>

#include "BoardForm_U.h"
#include "CaptionIds.h"
#include "MainData_U.h"
#include "SkinFrame.h"

namespace kelvaris {

namespace {

void SetTag(QObject* o, int captionId) { o->setProperty(TagProperty, CaptionTagBase + captionId); }

} // namespace

// ---- TRadioGroup

TRadioGroup::TRadioGroup(const QString& title, const QStringList& items, QWidget* parent) : QGroupBox(title, parent)
{
    // The button ids are set equal to the item indices, which makes checkedId the item index.
    Group = new QButtonGroup(this);
    auto* layout = new QVBoxLayout(this);
    for (int i = 0; i < items.size(); ++i) {
        auto* b = new QRadioButton(items[i], this);
        Group->addButton(b, i);
        layout->addWidget(b);
        Buttons.push_back(b);
    }
    // With no items nothing is checked, and ItemIndex returns -1.
    if (!Buttons.empty()) Buttons.front()->setChecked(true);
}

int TRadioGroup::ItemIndex() const { return Group->checkedId(); }

void TRadioGroup::SetItemIndex(int index)
{
    // An out-of-range index is ignored, which leaves the current choice unchanged.
    if (index >= 0 && index < ItemCount()) Buttons[static_cast<std::size_t>(index)]->setChecked(true);
}

void TRadioGroup::SetItems(const QStringList& items)
{
    // Only the shorter of the two lists counts: two texts for three buttons leave the third
    // button's text as it was.
    for (int i = 0; i < ItemCount() && i < items.size(); ++i) Buttons[static_cast<std::size_t>(i)]->setText(items[i]);
}

QRadioButton* TRadioGroup::Item(int index) const
{
    return index >= 0 && index < ItemCount() ? Buttons[static_cast<std::size_t>(index)] : nullptr;
}

// ---- TFrmSetupBoard

namespace {

// The right-hand column keeps the board's 16 px margin to the dialog's edge.
constexpr int ColumnWidth = 193 - 16;
// (177 - 75) / 2 = 51, which centres a 75 px button in the 177 px column.
constexpr int ButtonLeft = (ColumnWidth - 75) / 2;

} // namespace

TFrmSetupBoard::TFrmSetupBoard(QWidget* parent) : QDialog(parent)
{
    SetTag(this, 55);
    setWindowTitle("Setup Board");
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    // The 401 px board panel plus the 193 px column gives the 594 px width.
    setFixedSize(594, 412);

    spSkinPanel2 = new QFrame(this);
    spSkinPanel2->setObjectName("spSkinPanel2");
    spSkinPanel2->setFixedSize(401, 412);
    spPaintPanel = new QFrame(spSkinPanel2);
    spPaintPanel->setObjectName("spPaintPanel");
    // A 16 px margin, the 369 px board and another 16 px margin make up the 401 px panel.
    spPaintPanel->setGeometry(16, 16, 369, 369);
    spSkinPanel1 = new QFrame(this);
    spSkinPanel1->setObjectName("spSkinPanel1");
    spSkinPanel1->setFixedSize(193, 412);
    // The two panels side by side in the client area of the frame.
    auto* panels = new QHBoxLayout(this);
    panels->setContentsMargins(0, 0, 0, 0);
    panels->setSpacing(0);
    panels->addWidget(spSkinPanel2);
    panels->addWidget(spSkinPanel1);

    spStones = new TRadioGroup("Disc Color", {"Black", "White", "Empty"}, spSkinPanel1);
    spStones->setObjectName("spStones");
    SetTag(spStones, 57);
    spStones->setGeometry(0, 8, ColumnWidth, 113);
    spPlayer = new TRadioGroup("Side to move", {"Black", "White"}, spSkinPanel1);
    spPlayer->setObjectName("spPlayer");
    SetTag(spPlayer, 58);
    // The second group starts at 8 + 113 = 121 and ends at 218, above the Clear Board button at
    // 232.
    spPlayer->setGeometry(0, 8 + 113, ColumnWidth, 97);

    auto button = [this](const char* name, const char* text, int captionId, int top) {
        auto* b = new QPushButton(text, spSkinPanel1);
        b->setObjectName(name);
        SetTag(b, captionId);
        b->setGeometry(ButtonLeft, top, 75, 25);
        b->setAutoDefault(false);
        return b;
    };
    spSkinButton3 = button("spSkinButton3", "Clear Board", 59, 232);
    spSkinButton1 = button("spSkinButton1", "Ready", 60, 312);
    spSkinButton2 = button("spSkinButton2", "Cancel", 61, 360);

    BoardView = new TBoardForm(spPaintPanel);
    BoardView->SetupMode = true;
    BoardView->AnimationEnabled = false;
    auto* fill = new QVBoxLayout(spPaintPanel);
    fill->setContentsMargins(0, 0, 0, 0);
    fill->addWidget(BoardView);

    // Only the colour group is connected; the side to move is read only by GetPosition.
    connect(spStones->Group, &QButtonGroup::idClicked, this, [this](int) { spStonesClick(); });
    connect(spSkinButton3, &QPushButton::clicked, this, [this] { spSkinButton3Click(); });
    connect(spSkinButton1, &QPushButton::clicked, this, [this] { spSkinButton1Click(); });
    connect(spSkinButton2, &QPushButton::clicked, this, [this] { spSkinButton2Click(); });
    // The first colour item is checked at start, so this sets SetupStone to Black.
    spStonesClick();
    spKelvarisSkin = new TSkinFrame(this, {.Magnetic = 4, .BlendMenus = true});
}

TFrmSetupBoard::~TFrmSetupBoard() = default;

void TFrmSetupBoard::SetGame(TGameInfo* game) { BoardView->SetGame(game); }

void TFrmSetupBoard::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A spontaneous show, such as one from the window system, skips re-localising and laying out
    // the buttons again.
    if (event->spontaneous()) return;
    if (MainData) {
        MainData->LocalizeComponent(this);
        // An empty translation falls back to the design-time text.
        const auto caption = [](int id, const char* design) {
            const QString text = MainData->GetCaption(id);
            return text.isEmpty() ? QString(design) : text;
        };
        spStones->SetItems({caption(35, "Black"), caption(36, "White"), caption(56, "Empty")});
        spPlayer->SetItems({caption(35, "Black"), caption(36, "White")});
    }
    // A longer translation widens its button about the same centre.
    for (QPushButton* b : {spSkinButton3, spSkinButton1, spSkinButton2}) {
        // The width is at least 75 and at most 169. For example, a hint of 120 gives x = 51 + 37 -
        // 60 = 28, and the widest button gives x = 4.
        const int w = std::min(std::max(75, b->sizeHint().width()), ColumnWidth - 8);
        b->setGeometry(std::max(4, ButtonLeft + 75 / 2 - w / 2), b->y(), w, 25);
    }
    spStonesClick();
    // The board is fitted to the paint panel, which is 369 by 369.
    BoardView->ResizeBoard(spPaintPanel->width(), spPaintPanel->height(), true);
    BoardView->DrawBoard(false);
}

void TFrmSetupBoard::spStonesClick()
{
    // Items 0, 1 and 2 map to Black, White and Empty. Any other index, such as -1, leaves
    // SetupStone unchanged.
    static constexpr int8_t stones[] = {Black, White, Empty};
    const int i = spStones->ItemIndex();
    if (i >= 0 && i < 3) BoardView->SetupStone = stones[i];
}

void TFrmSetupBoard::spSkinButton3Click() { BoardView->ClearBoardForSetup(); }

void TFrmSetupBoard::spSkinButton1Click() { done(QDialog::Accepted); }

void TFrmSetupBoard::spSkinButton2Click() { reject(); }

void TFrmSetupBoard::GetPosition(TBookBoard& position) const
{
    BoardView->GetBoardBytes(position.Squares);
    // Only item 1 gives White; item 0 and no choice (-1) both give Black.
    position.Side = spPlayer->ItemIndex() == 1 ? White : Black;
}

} // namespace kelvaris
