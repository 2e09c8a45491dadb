/*
 * Builds a framed side panel: a caption bar with the title and a roll button, above a body widget
 * that holds the contents. Clicking the button flips SetRolledUp, which shows or hides the title
 * and body, turns the arrow, sets a fixed width and emits RollChanged.
 */
#include "RollPanel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

#include "PlainText.h"

namespace kelvaris {

TRollPanel::TRollPanel(int unrolledWidth, QWidget* parent) : QFrame(parent), UnrolledWidth(unrolledWidth)
{
    setFrameShape(QFrame::StyledPanel);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(1, 1, 1, 1);
    outer->setSpacing(2);
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(0, 0, 0, 0);
    Title = NewPlainLabel(QString(), this);
    Title->setObjectName("RollPanelTitle");
    RollButton = new QToolButton(this);
    RollButton->setObjectName("RollButton");
    RollButton->setAutoRaise(true);
    RollButton->setStyleSheet("QToolButton { padding: 1px; min-height: 12px; }");
    // The title takes all spare width (stretch 1), keeping the button at the right edge.
    bar->addWidget(Title, 1);
    bar->addWidget(RollButton, 0, Qt::AlignRight | Qt::AlignTop);
    outer->addLayout(bar);
    BodyWidget = new QWidget(this);
    Body = new QVBoxLayout(BodyWidget);
    Body->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(BodyWidget, 1);
    connect(RollButton, &QToolButton::clicked, this, [this] { SetRolledUp(!Rolled); });
    Rolled = true; // so that the call below lays the panel out unrolled
    SetRolledUp(false);
}

QString TRollPanel::caption() const { return Title->text(); }

void TRollPanel::setCaption(const QString& text)
{
    Title->setText(text);
    // The button carries the caption as its tip, so a rolled-up strip, whose title is hidden,
    // still says what it is.
    RollButton->setToolTip(PlainToolTip(text));
}

void TRollPanel::SetRolledUp(bool rolled)
{
    // Setting the state it already has does nothing and emits no signal.
    if (rolled == Rolled) return;
    Rolled = rolled;
    Title->setVisible(!rolled);
    BodyWidget->setVisible(!rolled);
    RollButton->setArrowType(rolled ? Qt::RightArrow : Qt::LeftArrow);
    // Rolled up, the width is the button's hint plus 6 pixels, enough for the button and the frame
    // and margins around it.
    if (rolled) setFixedWidth(RollButton->sizeHint().width() + 6);
    else setFixedWidth(UnrolledWidth);
    emit RollChanged(rolled);
}

} // namespace kelvaris
