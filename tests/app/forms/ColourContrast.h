// Relative luminance of an sRGB colour and the contrast ratio of two, as
// readability rules measure them: 1 for the same colour, 21 for black on white;
// and the contrast a widget's text is really drawn with.
#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QProgressBar>
#include <QTableWidget>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace kelvaris::test {

inline double Luminance(QRgb c)
{
    const auto linear = [](int v) {
        const double s = v / 255.0;
        return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(qRed(c)) + 0.7152 * linear(qGreen(c)) + 0.0722 * linear(qBlue(c));
}

inline double Contrast(double a, double b) { return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05); }

// What readability rules ask of text against its ground.
constexpr double MinimumTextContrast = 4.5;

// Takes widget's own text away until the returned action puts it back; an
// empty action where the widget draws no text of its own. Nothing is laid
// out meanwhile: only the text's pixels change.
inline std::function<void()> HideText(QWidget* widget)
{
    if (auto* box = qobject_cast<QGroupBox*>(widget)) {
        // An empty title would shrink the title's own background as well.
        if (box->title().isEmpty() || !box->styleSheet().isEmpty()) return {};
        box->setStyleSheet("QGroupBox::title { color: transparent; }");
        return [box] { box->setStyleSheet(QString()); };
    }
    if (auto* label = qobject_cast<QLabel*>(widget)) {
        const QString text = label->text();
        if (text.isEmpty()) return {};
        label->setText(QString());
        return [label, text] { label->setText(text); };
    }
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        const QString text = button->text();
        if (text.isEmpty()) return {};
        button->setText(QString());
        return [button, text] { button->setText(text); };
    }
    if (auto* bar = qobject_cast<QProgressBar*>(widget)) {
        if (!bar->isTextVisible() || bar->text().isEmpty()) return {};
        bar->setTextVisible(false);
        return [bar] { bar->setTextVisible(true); };
    }
    return {};
}

// The contrast of a text drawn inside area of window: the window grabbed
// with the text and, once hide has taken it away, without it. The pixels
// that differ are the text's. Its colour is the one that stands out most of
// its ground; where the glyphs are solid in it (their edges blend into the
// ground), the weakest contrast with the ground under them is the text's,
// so that a text on a gradient counts where the gradient is worst. Negative
// where hide finds no text; 1 where the text leaves no mark.
inline double DrawnTextContrast(QWidget* window, const QRect& area, const std::function<std::function<void()>()>& hide)
{
    const QImage with = window->grab().toImage();
    const std::function<void()> restore = hide();
    if (!restore) return -1;
    const QImage without = window->grab().toImage();
    restore();
    const QRect r = area & with.rect();
    double strongest = 1;
    QRgb colour = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (const QRgb p = with.pixel(x, y); p != without.pixel(x, y)) {
                if (const double c = Contrast(Luminance(p), Luminance(without.pixel(x, y))); c > strongest) {
                    strongest = c;
                    colour = p;
                }
            }
    const auto near = [colour](QRgb p) {
        return std::abs(qRed(p) - qRed(colour)) <= 2 && std::abs(qGreen(p) - qGreen(colour)) <= 2 &&
               std::abs(qBlue(p) - qBlue(colour)) <= 2;
    };
    double weakest = strongest;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (const QRgb p = with.pixel(x, y); p != without.pixel(x, y) && near(p))
                weakest = std::min(weakest, Contrast(Luminance(p), Luminance(without.pixel(x, y))));
    return weakest;
}

// The contrast of the text widget draws, as DrawnTextContrast sees it; of
// a table, that of its weakest cell. Negative where it draws no text.
inline double TextContrast(QWidget* widget)
{
    QWidget* window = widget->window();
    if (auto* table = qobject_cast<QTableWidget*>(widget)) {
        double weakest = -1;
        QWidget* view = table->viewport();
        for (int row = 0; row < table->rowCount(); ++row)
            for (int column = 0; column < table->columnCount(); ++column) {
                QTableWidgetItem* item = table->item(row, column);
                if (!item || item->text().isEmpty()) continue;
                const QRect cell = table->visualItemRect(item) & view->rect();
                if (cell.isEmpty()) continue;
                const double c = DrawnTextContrast(window, cell.translated(view->mapTo(window, QPoint(0, 0))),
                                                   [item]() -> std::function<void()> {
                                                       const QString text = item->text();
                                                       item->setText(QString());
                                                       return [item, text] { item->setText(text); };
                                                   });
                weakest = weakest < 0 ? c : std::min(weakest, c);
            }
        return weakest;
    }
    return DrawnTextContrast(window, QRect(widget->mapTo(window, QPoint(0, 0)), widget->size()),
                             [widget] { return HideText(widget); });
}

} // namespace kelvaris::test
