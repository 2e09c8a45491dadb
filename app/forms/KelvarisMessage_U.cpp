#include "KelvarisMessage_U.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

#include "CaptionIds.h"
#include "MainData_U.h"
#include "MessageText.h"
#include "ProgramPicture.h"
#include "SkinFrame.h"

namespace kelvaris {

TKelvarisMessage::TKelvarisMessage(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName("KelvarisMessage");
    // Not caption 71: its texts name the form, not the program.
    setWindowTitle(ProgramCaption);
    // The client area is 454 pixels wide and at least 207 high; a longer
    // message makes it taller, as far as the screen allows.
    auto* row = new QHBoxLayout(this);
    row->setSizeConstraint(QLayout::SetFixedSize);
    // Fixed now, so that a later style cannot widen the window.
    const QMargins margins = row->contentsMargins();
    const int spacing = row->spacing();
    row->setContentsMargins(margins);
    row->setSpacing(spacing);
    auto* picture = new QLabel(this);
    picture->setObjectName("Image1");
    picture->setFixedWidth(PictureWidth);
    picture->setMinimumHeight(ClientSize.height() - margins.top() - margins.bottom());
    picture->setPixmap(ProgramPicture(180, 180));
    picture->setAlignment(Qt::AlignCenter);
    row->addWidget(picture);
    auto* column = new QVBoxLayout;
    column->setSpacing(spacing);
    spMessage = new TMessageText(this);
    spMessage->setObjectName("spMessage");
    spMessage->setFrameShape(QFrame::StyledPanel);
    spMessage->setFixedWidth(ClientSize.width() - margins.left() - margins.right() - PictureWidth - spacing);
    column->addWidget(spMessage, 1);
    OkButton = new QPushButton("OK", this);
    OkButton->setObjectName("spSkinButton1");
    OkButton->setDefault(true);
    connect(OkButton, &QPushButton::clicked, this, [this] { done(1); });
    column->addWidget(OkButton, 0, Qt::AlignHCenter);
    row->addLayout(column, 1);
    // Neither sizeable nor any caption button.
    SkinFrame = new TSkinFrame(this, {});
    // The whole window within the screen's work area, its frame included.
    if (QScreen* s = screen()) {
        const QMargins frame = contentsMargins();
        const int rest = frame.top() + frame.bottom() + margins.top() + margins.bottom() + spacing +
                         OkButton->sizeHint().height();
        spMessage->setMaximumHeight(std::max(ClientSize.height(), s->availableGeometry().height() - rest));
    }
}

void TKelvarisMessage::showEvent(QShowEvent* event)
{
    // The message may be about the language database itself: where its
    // captions cannot be read it keeps its own, rather than give a message
    // of its own in turn.
    try {
        if (MainData) MainData->LocalizeComponent(this);
    } catch (const std::exception&) {
    }
    QDialog::showEvent(event);
}

void ShowKelvarisMessage(QWidget* owner, const QString& text)
{
    auto* message = new TKelvarisMessage(owner);
    message->spMessage->setText(text);
    message->exec();
    delete message;
}

} // namespace kelvaris
