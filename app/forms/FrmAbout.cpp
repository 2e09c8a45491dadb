#include "FrmAbout.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "CaptionIds.h"
#include "MainData_U.h"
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
    auto* title = new QLabel("Kelvaris v. 2.0", this);
    title->setObjectName("spSkinShadowLabel1");
    QFont big = title->font();
    big.setPointSizeF(big.pointSizeF() * 1.5);
    big.setBold(true);
    title->setFont(big);
    auto* shadow = new QGraphicsDropShadowEffect(title);
    shadow->setOffset(2, 2);
    shadow->setBlurRadius(3);
    title->setGraphicsEffect(shadow);
    column->addWidget(title);
    spSkinLinkLabel1 = new QLabel(this);
    spSkinLinkLabel1->setObjectName("spSkinLinkLabel1");
    spSkinLinkLabel1->setProperty(TagProperty, CaptionTagBase + 83);
    spSkinLinkLabel2 = new QLabel(this);
    spSkinLinkLabel2->setObjectName("spSkinLinkLabel2");
    spSkinLinkLabel2->setProperty(TagProperty, CaptionTagBase + 84);
    for (QLabel* link : {spSkinLinkLabel1, spSkinLinkLabel2}) {
        link->setCursor(Qt::PointingHandCursor);
        link->setTextFormat(Qt::RichText);
        link->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
        connect(link, &QLabel::linkActivated, this, [] { QDesktopServices::openUrl(ReadmeUrl()); });
        column->addWidget(link);
    }
    for (int id : {85, 86, 87}) {
        auto* notice = new QLabel(this);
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
    ShowLink(spSkinLinkLabel1);
    ShowLink(spSkinLinkLabel2);
}

QUrl TFrmAboutForm::ReadmeUrl() { return QUrl::fromLocalFile(QDir::current().absoluteFilePath("README.md")); }

void TFrmAboutForm::ShowLink(QLabel* label)
{
    // The caption arrives as plain text; shown as an underlined link in the
    // skin's link colour, which a dark skin keeps light enough to read.
    const QString text = label->text();
    if (text.startsWith("<a ")) return;
    label->ensurePolished();
    const QColor colour =
        qApp->styleSheet().isEmpty() ? QColor(0x06, 0x45, 0xad) : label->palette().color(QPalette::WindowText);
    label->setText(QString("<a href=\"%1\" style=\"color:%2; text-decoration:underline\">%3</a>")
                       .arg(ReadmeUrl().toString(), colour.name(), text.toHtmlEscaped()));
}

void TFrmAboutForm::showEvent(QShowEvent* event)
{
    if (MainData) MainData->LocalizeComponent(this);
    ShowLink(spSkinLinkLabel1);
    ShowLink(spSkinLinkLabel2);
    QDialog::showEvent(event);
}

} // namespace kelvaris
