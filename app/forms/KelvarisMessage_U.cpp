#include "KelvarisMessage_U.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <exception>

#include "CaptionIds.h"
#include "MainData_U.h"
#include "ProgramPicture.h"
#include "SkinFrame.h"

namespace kelvaris {

TKelvarisMessage::TKelvarisMessage(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName("KelvarisMessage");
    // Not caption 71: its texts name the form, not the program.
    setWindowTitle(ProgramCaption);
    setFixedSize(454, 207);
    auto* row = new QHBoxLayout(this);
    auto* picture = new QLabel(this);
    picture->setObjectName("Image1");
    picture->setFixedWidth(193);
    picture->setPixmap(ProgramPicture(180, 180));
    picture->setAlignment(Qt::AlignCenter);
    row->addWidget(picture);
    auto* column = new QVBoxLayout;
    spMessage = new QLabel(this);
    spMessage->setObjectName("spMessage");
    spMessage->setFrameShape(QFrame::StyledPanel);
    spMessage->setAlignment(Qt::AlignCenter);
    spMessage->setWordWrap(true);
    spMessage->setTextFormat(Qt::PlainText);
    column->addWidget(spMessage, 1);
    OkButton = new QPushButton("OK", this);
    OkButton->setObjectName("spSkinButton1");
    OkButton->setDefault(true);
    connect(OkButton, &QPushButton::clicked, this, [this] { done(1); });
    column->addWidget(OkButton, 0, Qt::AlignHCenter);
    row->addLayout(column, 1);
    // Neither sizeable nor any caption button.
    SkinFrame = new TSkinFrame(this, {});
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
