#include "MessageText.h"

#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace kelvaris {

TMessageText::TMessageText(QWidget* parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignCenter);
    setWordWrap(true);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

QSize TMessageText::Extra() const
{
    // The style sheet's border and padding are part of the frame.
    return size() - contentsRect().size() + QSize(2 * margin(), 2 * margin());
}

QString TMessageText::Laid(int width, int maxHeight, bool& cut) const
{
    // Shaping a megabyte takes seconds: no more is laid out than lines of
    // a pixel a character could show.
    const qint64 lines = std::max(0, maxHeight) / std::max(1, fontMetrics().lineSpacing()) + 1;
    const qint64 most = (lines + 1) * (std::max(1, width) + 1);
    const QString all = text();
    cut = all.size() > most;
    QString laid = cut ? all.left(most) : all;
    // QTextLayout breaks lines at the line separator only.
    laid.replace(QLatin1Char('\n'), QChar::LineSeparator);
    return laid;
}

int TMessageText::LayOut(QTextLayout& layout, int width, int maxHeight) const
{
    QTextOption option(Qt::AlignHCenter);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.setFont(font());
    layout.beginLayout();
    qreal y = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(std::max(1, width));
        line.setPosition(QPointF(0, y));
        y += line.height();
        if (y > maxHeight) break;
    }
    layout.endLayout();
    return static_cast<int>(std::ceil(y));
}

int TMessageText::heightForWidth(int width) const
{
    // A layout may offer more than the label takes.
    width = std::clamp(width, minimumWidth(), maximumWidth());
    const QSize extra = Extra();
    const int room = maximumHeight() - extra.height();
    bool cut = false;
    QTextLayout layout(Laid(width - extra.width(), room, cut));
    const int lines = cut ? room + 1 : LayOut(layout, width - extra.width(), room);
    return std::min(maximumHeight(), std::max(lines, fontMetrics().height()) + extra.height());
}

QSize TMessageText::sizeHint() const { return {width(), heightForWidth(width())}; }

QSize TMessageText::minimumSizeHint() const
{
    return Extra() + QSize(fontMetrics().averageCharWidth(), fontMetrics().height());
}

void TMessageText::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    drawFrame(&painter);
    const QRect r = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    bool cut = false;
    const QString laid = Laid(r.width(), r.height(), cut);
    QTextLayout layout(laid);
    const int height = LayOut(layout, r.width(), r.height());
    // Laid out no further than it passes the room, so all of it when it fits.
    const bool fits = !cut && height <= r.height();
    const QPointF origin(r.left(), r.top() + (fits ? (r.height() - height) / 2 : 0));
    painter.setPen(palette().color(foregroundRole()));
    for (int i = 0; i < layout.lineCount(); ++i) {
        const QTextLine line = layout.lineAt(i);
        const bool last = i + 1 == layout.lineCount() || line.y() + 2 * line.height() > r.height();
        if (fits || !last) {
            line.draw(&painter, origin);
            continue;
        }
        // The last line that shows says that more follows.
        const QString rest = laid.mid(line.textStart(), 4 * r.width() + 1);
        const QString shown = fontMetrics().elidedText(rest + QChar(0x2026), Qt::ElideRight, r.width());
        painter.drawText(QRectF(r.left(), origin.y() + line.y(), r.width(), line.height()), Qt::AlignHCenter, shown);
        break;
    }
}

} // namespace kelvaris
