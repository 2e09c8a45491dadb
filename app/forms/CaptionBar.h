// The caption bar of a skinned frame: the program picture (the system menu
// where the form has one), the form's caption and the caption buttons.
// Dragging it moves the window; a double click maximises or restores it.
#pragma once

#include <QAbstractButton>
#include <QPixmap>
#include <QWidget>

class QLabel;

namespace kelvaris {

class TSkinFrame;
struct TFrameStyle;

enum class TCaptionButtonKind { SystemMenu, Minimize, Maximize, RollUp, Close };

// A caption button: its background from the skin, its glyph drawn in the
// skin's text colour for the button.
class TCaptionButton : public QAbstractButton {
    Q_OBJECT
public:
    TCaptionButton(TCaptionButtonKind kind, TSkinFrame& frame, QWidget* parent);
    const TCaptionButtonKind Kind;
    // Maximise shows restore, roll-up shows unroll.
    void SetAlternate(bool alternate);
    bool Alternate() const { return Second; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TSkinFrame& Frame;
    bool Second = false;
    QPixmap Picture;
};

class TCaptionBar : public QWidget {
    Q_OBJECT
public:
    TCaptionBar(TSkinFrame& frame, const TFrameStyle& style, QWidget* form);

    QLabel* Title = nullptr;
    TCaptionButton* SystemButton = nullptr;
    TCaptionButton* MinimizeButton = nullptr; // null where the form does not allow it
    TCaptionButton* MaximizeButton = nullptr;
    TCaptionButton* RollUpButton = nullptr;
    TCaptionButton* CloseButton = nullptr;

    // Sizes the buttons to the frame's caption height.
    void Resize();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    TSkinFrame& Frame;
};

} // namespace kelvaris
