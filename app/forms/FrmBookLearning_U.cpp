/*
 * Shows the progress dialog for book learning and holds the two gauge helpers that the
 * improve-book dialog also uses. Both gauges start empty, with a caption before the percentage.
 * Cancel, the frame's close button and Escape all lead to bsSkinButton1Click. That call only
 * aborts the bound game's book and never closes the dialog itself.
 */
#include "FrmBookLearning_U.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "Book.h"
#include "CaptionIds.h"
#include "GameInfo.h"
#include "MainData_U.h"
#include "ProgramPicture.h"
#include "SkinFrame.h"

namespace kelvaris {

namespace {
// Without MainData the caption is empty, and the gauge then shows only its percentage.
QString Caption(int id) { return MainData ? MainData->GetCaption(id) : QString(); }
} // namespace

void SetGaugeText(QProgressBar* bar, const QString& text)
{
    // '%' in the text itself must not be read as a placeholder.
    QString format = text;
    // A doubled '%' shows as a single one, so "50% done" becomes the format "50%% done %p%" and
    // shows as "50% done 42%".
    format.replace(QLatin1Char('%'), QLatin1String("%%"));
    bar->setFormat(format + QLatin1String(" %p%"));
    bar->setTextVisible(true);
}

void SetGaugeMaximum(QProgressBar* bar, int maximum)
{
    bar->setMinimum(0);
    // Both 0 and negative maxima become 1, so a gauge at value 0 shows empty rather than as Qt's
    // busy bar for a 0..0 range.
    bar->setMaximum(maximum > 0 ? maximum : 1);
}

TFrmBookLearning::TFrmBookLearning(QWidget* owner) : QDialog(owner)
{
    setObjectName("FrmBookLearning");
    setProperty(TagProperty, CaptionTagBase + 69);
    setWindowTitle("Book learning");
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    imgPicture = new QLabel(this);
    imgPicture->setObjectName("imgPicture");
    imgPicture->setFixedSize(64, 64);
    imgPicture->setPixmap(ProgramPicture(64, 64));
    prgBookLearning = new QProgressBar(this);
    prgBookLearning->setObjectName("prgBookLearning");
    prgGames = new QProgressBar(this);
    prgGames->setObjectName("prgGames");
    bsSkinButton1 = new QPushButton("Cancel", this);
    bsSkinButton1->setObjectName("bsSkinButton1");
    bsSkinButton1->setProperty(TagProperty, CaptionTagBase + 61);
    // Cancel is kept from being the auto default, so Enter in the dialog does not press it.
    bsSkinButton1->setAutoDefault(false);

    auto* right = new QVBoxLayout;
    right->addWidget(prgBookLearning);
    right->addWidget(prgGames);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(bsSkinButton1);
    right->addLayout(buttons);
    auto* main = new QHBoxLayout(this);
    main->addWidget(imgPicture, 0, Qt::AlignTop);
    main->addLayout(right, 1);
    setMinimumWidth(360);
    // Its close button is a Cancel.
    SkinFrame = new TSkinFrame(this, {.Close = true});

    // FormCreate
    SetGaugeText(prgBookLearning, Caption(69));
    // A maximum of 0 is raised to 1, so the gauge starts empty.
    SetGaugeMaximum(prgBookLearning, 0);
    prgBookLearning->setValue(0);
    SetGaugeText(prgGames, Caption(72));
    SetGaugeMaximum(prgGames, 0);
    prgGames->setValue(0);

    connect(bsSkinButton1, &QPushButton::clicked, this, &TFrmBookLearning::bsSkinButton1Click);
}

void TFrmBookLearning::showEvent(QShowEvent* event)
{
    if (MainData) MainData->LocalizeComponent(this);
    QDialog::showEvent(event);
}

void TFrmBookLearning::bsSkinButton1Click()
{
    // With no game or no book bound, Cancel does nothing.
    if (GameInfo && GameInfo->Book) GameInfo->Book->Abort();
}

void TFrmBookLearning::closeEvent(QCloseEvent* event)
{
    bsSkinButton1Click();
    // The close is refused, so the window stays open.
    event->ignore();
}

// QDialog::reject is never called, so Escape cancels the learning but leaves the dialog open.
void TFrmBookLearning::reject() { bsSkinButton1Click(); }

} // namespace kelvaris
