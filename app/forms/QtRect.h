// The window geometry logic's rectangles and Qt's, one into the other.
#pragma once

#include <QRect>

#include "WindowGeometry.h"

namespace kelvaris {

inline TRect ToRect(const QRect& r) { return {r.x(), r.y(), r.width(), r.height()}; }
inline QRect ToQRect(const TRect& r) { return {r.Left, r.Top, r.Width, r.Height}; }

} // namespace kelvaris
