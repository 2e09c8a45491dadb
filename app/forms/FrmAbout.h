// The about box.
#pragma once

#include <QDialog>
#include <QUrl>

#include "LinkLabel.h"

class QPushButton;

namespace kelvaris {

class TSkinFrame;

class TFrmAboutForm : public QDialog {
    Q_OBJECT
public:
    explicit TFrmAboutForm(QWidget* owner = nullptr);

    // What the two links open: the README that ships in the data folder
    // (the program has no web page or mail address of its own).
    static QUrl ReadmeUrl();

    TLinkLabel* spSkinLinkLabel1 = nullptr;
    TLinkLabel* spSkinLinkLabel2 = nullptr;
    QPushButton* spSkinButton1 = nullptr;
    TSkinFrame* SkinFrame = nullptr;

    void spSkinButton1Click() { done(1); }

protected:
    void showEvent(QShowEvent* event) override;
};

} // namespace kelvaris
