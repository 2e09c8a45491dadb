// Whether a program skin, its style sheet on, leaves the windows usable:
// each window and every part of it fit the screen at their least size, the
// parts a window cannot do without keep a size to be seen, and text has a
// size to be read. A sheet can reach any widget by its name or kind, so the
// real windows are measured, not the sheet's text. Each check throws naming
// the window or part and what is wrong.
#pragma once

#include <QSize>
#include <QString>

#include "WindowGeometry.h"

class QWidget;

namespace kelvaris {

// Text sizes a skin may give, in pixels: below, letters cannot be told
// apart; above, text is taller than the tallest caption bar and no longer
// fits the fixed boxes of the dialogs.
constexpr int MinTextPixels = 6;
constexpr int MaxTextPixels = 48;
// The least side of a part that must stay in sight.
constexpr int LeastPartSide = 12;

// Form, every widget in it (hidden ones too) and its menus within screen at
// their least size, and their text within the sizes above. The form's own
// least size is given: a window's sizing may differ from its hints.
void CheckFormUnderSkin(QWidget& form, const QString& name, QSize least, const TRect& screen);

// A part the window cannot do without keeps a size to be seen: it asks for
// at least LeastPartSide pixels each way, and neither it nor any widget
// round it up to form may be smaller than it asks. laidOut: a layout sizes
// it, which gives it no more than it asks for at the least.
void CheckPartShows(const QWidget& part, const QString& name, const QWidget& form, bool laidOut);

// The dialogs, the message window and the splash, made hidden with the
// sheet now on and measured on the screen of the main window (the primary
// one before it exists). Run for every sheet (TGlobalModule::FormsCheck).
void CheckDialogsUnderSkin();

} // namespace kelvaris
