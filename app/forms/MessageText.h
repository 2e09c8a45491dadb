// The message window's text: plain, centred, and wrapped between words and,
// where one word (a long name or path) is wider than the label, inside it,
// so that no part of a message is cut off at the sides. The label is as
// tall as its text at its width, within its maximum height; a text taller
// than that ends its last shown line with an ellipsis.
#pragma once

#include <QLabel>

class QTextLayout;

namespace kelvaris {

class TMessageText : public QLabel {
    Q_OBJECT
public:
    explicit TMessageText(QWidget* parent = nullptr);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // What frame, padding and margin take around the text.
    QSize Extra() const;
    // The text to lay out in lines of width up to maxHeight: all of it, or
    // (cut) a beginning longer than those lines can show.
    QString Laid(int width, int maxHeight, bool& cut) const;
    // Lays the text out in lines of width until they pass maxHeight; gives
    // their height.
    int LayOut(QTextLayout& layout, int width, int maxHeight) const;
};

} // namespace kelvaris
