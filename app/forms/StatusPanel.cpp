/*
 * A label whose size hint is the preferred width set on it, not its text's width, and whose least
 * width is zero, so the status bar decides its width. The paint event draws the text elided to the
 * contents rect less the margin, in place of QLabel's own drawing.
 */
#include "StatusPanel.h"

#include <QPainter>
#include <QStyle>

#include <algorithm>

namespace kelvaris {

TStatusPanel::TStatusPanel(const QString& text, QWidget* parent) : QLabel(text, parent)
{
    setTextFormat(Qt::PlainText);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

void TStatusPanel::SetPreferredWidth(int width)
{
    // A negative width counts as 0.
    Preferred = std::max(0, width);
    updateGeometry();
}

int TStatusPanel::WidthFor(const QString& text) const
{
    const QMargins m = contentsMargins();
    return fontMetrics().horizontalAdvance(text) + 2 * margin() + m.left() + m.right() + 2;
}

QString TStatusPanel::ShownText() const
{
    // The width here is the same one paintEvent draws into, so the text returned is the text
    // shown.
    return fontMetrics().elidedText(text(), Qt::ElideRight, contentsRect().width() - 2 * margin());
}

QSize TStatusPanel::sizeHint() const { return {Preferred, QLabel::sizeHint().height()}; }

QSize TStatusPanel::minimumSizeHint() const { return {0, QLabel::minimumSizeHint().height()}; }

void TStatusPanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRect r = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    style()->drawItemText(&painter, r, static_cast<int>(alignment()), palette(), isEnabled(), ShownText(),
                          foregroundRole());
}

} // namespace kelvaris
