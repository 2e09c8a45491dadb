// The program's message window: the result of a game and every error.
#pragma once

#include <QDialog>
#include <QSize>

#include "MessageText.h"

class QPushButton;

namespace kelvaris {

class TSkinFrame;

class TKelvarisMessage : public QDialog {
    Q_OBJECT
public:
    explicit TKelvarisMessage(QWidget* owner = nullptr);

    // The client area's width, and its height for a short message.
    static constexpr QSize ClientSize{454, 207};
    static constexpr int PictureWidth = 193;

    TMessageText* spMessage = nullptr;
    QPushButton* OkButton = nullptr;
    TSkinFrame* SkinFrame = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
};

// Shows text modally in a message window owned by owner (centred on it)
// and frees the window when it is closed.
void ShowKelvarisMessage(QWidget* owner, const QString& text);

} // namespace kelvaris
