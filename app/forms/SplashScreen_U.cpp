/*
 * Builds the loading window: a fixed 287 x 246 dialog kept on top, with the welcome caption, the
 * program picture and the wait caption stacked in one column, and a skin frame over it. The
 * constructor publishes the window in the global SplashScreen, and the destructor clears that
 * pointer only while it still points here. Each time the window is shown, MainData (when it
 * exists) localizes it before Qt handles the show.
 */
#include "SplashScreen_U.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>

#include "CaptionIds.h"
#include "MainData_U.h"
#include "PlainText.h"
#include "ProgramPicture.h"
#include "SkinFrame.h"

namespace kelvaris {

TSplashScreen* SplashScreen = nullptr;

TSplashScreen::TSplashScreen()
    : QWidget(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint)
{
    setObjectName("SplashScreen");
    // A plain widget draws the skin's background only when told to; without
    // it the splash kept the platform's grey under the skin's texts.
    setAttribute(Qt::WA_StyledBackground);
    setWindowTitle(ProgramCaption);
    setFixedSize(287, 246);
    auto* column = new QVBoxLayout(this);
    spSkinLabel2 = NewPlainLabel("Welcome to Kelvaris", this);
    spSkinLabel2->setObjectName("spSkinLabel2");
    // The tag number CaptionTagBase + 62 goes with this label, and + 63 with the next one; the
    // English texts stand until something reads these tags.
    spSkinLabel2->setProperty(TagProperty, CaptionTagBase + 62);
    spSkinLabel1 = NewPlainLabel("The program is loading. Please wait...", this);
    spSkinLabel1->setObjectName("spSkinLabel1");
    spSkinLabel1->setProperty(TagProperty, CaptionTagBase + 63);
    for (QLabel* l : {spSkinLabel2, spSkinLabel1}) {
        l->setFrameShape(QFrame::StyledPanel);
        l->setAlignment(Qt::AlignCenter);
        l->setWordWrap(true);
    }
    auto* picture = new QLabel(this);
    picture->setObjectName("Image1");
    picture->setAlignment(Qt::AlignCenter);
    picture->setPixmap(ProgramPicture(130, 130));
    column->addWidget(spSkinLabel2);
    // Stretch 1 gives the picture all spare height, so the two captions keep their own heights.
    column->addWidget(picture, 1);
    column->addSpacing(12);
    column->addWidget(spSkinLabel1);
    SkinFrame = new TSkinFrame(this, {});
    // Centred at its size in the frame.
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        // The widget's centre goes onto the centre of the available area. On a 1920 x 1040 area at
        // (0, 0): area centre (959, 519) minus rect centre (143, 122) moves the widget to (816,
        // 397).
        move(area.center() - rect().center());
    }
    SplashScreen = this;
}

TSplashScreen::~TSplashScreen()
{
    // A newer splash may have taken the global pointer, so only this window's own entry is
    // cleared.
    if (SplashScreen == this) SplashScreen = nullptr;
}

void TSplashScreen::showEvent(QShowEvent* event)
{
    if (MainData) MainData->LocalizeComponent(this);
    QWidget::showEvent(event);
}

} // namespace kelvaris
