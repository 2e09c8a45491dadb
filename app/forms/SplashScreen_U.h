// The window shown while the program loads, until the main window is first
// active.
#pragma once

#include <QWidget>

class QLabel;

namespace kelvaris {

class TSkinFrame;

class TSplashScreen : public QWidget {
    Q_OBJECT
public:
    TSplashScreen();
    ~TSplashScreen() override;

    QLabel* spSkinLabel1 = nullptr; // "The program is loading. Please wait..."
    QLabel* spSkinLabel2 = nullptr; // "Welcome to Kelvaris"
    TSkinFrame* SkinFrame = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
};

// The splash while it exists.
extern TSplashScreen* SplashScreen;

} // namespace kelvaris
