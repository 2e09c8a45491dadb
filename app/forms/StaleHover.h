// A widget lit under the pointer goes dark again with the leave the window
// system reports. Where the pointer went off it while a menu or a modal
// dialog held the mouse, that leave never came (an X server tells the
// window nothing then), or came while the menu was open, which Qt answers
// without the repaint: either way the widget stayed lit.
#pragma once

#include <QPoint>

class QWidget;

namespace kelvaris {

// Every widget of window still counted under the mouse but no longer under
// pointer (global) is left, as the leave would have done, and every widget
// with a hover look is drawn anew as it now is.
void EndStaleHover(QWidget* window, QPoint pointer);

} // namespace kelvaris
