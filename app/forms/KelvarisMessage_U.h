// The program's message window: the result of a game and every error.
#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

namespace kelvaris {

class TSkinFrame;

class TKelvarisMessage : public QDialog {
    Q_OBJECT
public:
    explicit TKelvarisMessage(QWidget* owner = nullptr);

    QLabel* spMessage = nullptr;
    QPushButton* OkButton = nullptr;
    TSkinFrame* SkinFrame = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
};

// Shows text modally in a message window owned by owner (centred on it)
// and frees the window when it is closed.
void ShowKelvarisMessage(QWidget* owner, const QString& text);

} // namespace kelvaris
