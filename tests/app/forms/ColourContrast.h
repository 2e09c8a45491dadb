// Relative luminance of an sRGB colour and the contrast ratio of two, as
// readability rules measure them: 1 for the same colour, 21 for black on white.
#pragma once

#include <QColor>

#include <algorithm>
#include <cmath>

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

} // namespace kelvaris::test
