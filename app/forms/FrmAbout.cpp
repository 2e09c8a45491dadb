/*
 * Builds the about box: the program picture beside a column holding a bold shadowed title, two
 * link labels, three framed notices and an OK button, in a layout fixed to the size of its
 * contents. Both links open the same README through ReadmeUrl. The notices start empty and carry
 * only caption tags 85 to 87. OK ends the dialog with result 1. Localisation runs once in the
 * constructor and again on every show, and each show then calls ShowLink on both links.
 */
#include "FrmAbout.h"

#include <QDesktopServices>
#include <QDir>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "CaptionIds.h"
#include "MainData_U.h"
#include "PlainText.h"
#include "ProgramPicture.h"
#include "SkinFrame.h"

namespace kelvaris {

TFrmAboutForm::TFrmAboutForm(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName("FrmAboutForm");
    setWindowTitle("About Kelvaris");
    setProperty(TagProperty, CaptionTagBase + 82);
    auto* row = new QHBoxLayout(this);
    // The box takes the size of its texts, whichever language they are in.
    row->setSizeConstraint(QLayout::SetFixedSize);
    auto* picture = new QLabel(this);
    picture->setObjectName("Image1");
    picture->setPixmap(ProgramPicture(120, 120));
    picture->setAlignment(Qt::AlignCenter);
    row->addWidget(picture);
    auto* column = new QVBoxLayout;
    QLabel* title = NewPlainLabel(ProgramCaption, this);
    title->setObjectName("spSkinShadowLabel1");
    // Half as large again as the label's font, so a 10 pt font becomes 15 pt bold.
    QFont big = title->font();
    big.setPointSizeF(big.pointSizeF() * 1.5);
    big.setBold(true);
    title->setFont(big);
    // The shadow falls 2 px right and 2 px down with a blur of 3, and becomes the title label's
    // effect.
    auto* shadow = new QGraphicsDropShadowEffect(title);
    shadow->setOffset(2, 2);
    shadow->setBlurRadius(3);
    title->setGraphicsEffect(shadow);
    column->addWidget(title);
    spSkinLinkLabel1 = new TLinkLabel(ReadmeUrl(), this);
    spSkinLinkLabel1->setObjectName("spSkinLinkLabel1");
    spSkinLinkLabel1->setProperty(TagProperty, CaptionTagBase + 83);
    spSkinLinkLabel2 = new TLinkLabel(ReadmeUrl(), this);
    spSkinLinkLabel2->setObjectName("spSkinLinkLabel2");
    spSkinLinkLabel2->setProperty(TagProperty, CaptionTagBase + 84);
    // Each link ignores the text it reports and calls ReadmeUrl again, so both always open the
    // same file.
    for (TLinkLabel* link : {spSkinLinkLabel1, spSkinLinkLabel2}) {
        connect(link, &QLabel::linkActivated, this, [] { QDesktopServices::openUrl(ReadmeUrl()); });
        column->addWidget(link);
    }
    // The object names count from 1: caption 85 gives spSkinLabel1, 86 gives spSkinLabel2 and 87
    // gives spSkinLabel3.
    for (int id : {85, 86, 87}) {
        QLabel* notice = NewPlainLabel(QString(), this);
        notice->setObjectName(QString("spSkinLabel%1").arg(id - 84));
        notice->setProperty(TagProperty, CaptionTagBase + id);
        notice->setFrameShape(QFrame::StyledPanel);
        column->addWidget(notice);
    }
    spSkinButton1 = new QPushButton("OK", this);
    spSkinButton1->setObjectName("spSkinButton1");
    spSkinButton1->setDefault(true);
    connect(spSkinButton1, &QPushButton::clicked, this, &TFrmAboutForm::spSkinButton1Click);
    column->addWidget(spSkinButton1, 0, Qt::AlignRight);
    row->addLayout(column, 1);
    SkinFrame = new TSkinFrame(this, {});
    // Localised before the first show, so that the box is centred at its
    // final size.
    if (MainData) MainData->LocalizeComponent(this);
}

// Resolved against the process's current directory at each call, so a change of directory after
// start changes what the links open.
QUrl TFrmAboutForm::ReadmeUrl() { return QUrl::fromLocalFile(QDir::current().absoluteFilePath("README.md")); }

void TFrmAboutForm::showEvent(QShowEvent* event)
{
    // The texts are localised again on each show, before the links are shown and before Qt shows
    // the box.
    if (MainData) MainData->LocalizeComponent(this);
    // In the colour of the skin the box shows in.
    spSkinLinkLabel1->ShowLink();
    spSkinLinkLabel2->ShowLink();
    QDialog::showEvent(event);
}

} // namespace kelvaris
