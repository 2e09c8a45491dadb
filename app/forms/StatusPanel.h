// A status bar panel whose size never follows its text: it keeps the width
// the window gives it, draws a text that does not fit cut off with an
// ellipsis.
#pragma once

#include <QLabel>

namespace kelvaris {

class TStatusPanel : public QLabel {
public:
    TStatusPanel(const QString& text, QWidget* parent);

    // The width asked of the status bar; 0 leaves the panel the rest.
    void SetPreferredWidth(int width);
    int PreferredWidth() const { return Preferred; }
    // Width needed to show the text whole.
    int WidthFor(const QString& text) const;
    // The text as drawn in the current width.
    QString ShownText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int Preferred = 0;
};

} // namespace kelvaris
