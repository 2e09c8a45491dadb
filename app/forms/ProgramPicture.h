// The picture the small dialogs and the caption bars show: a black and a
// white disc on a green square, drawn rather than shipped.
#pragma once

#include <QIcon>
#include <QPixmap>

namespace kelvaris {

QPixmap ProgramPicture(int width, int height);

// The same picture as the windows' icon, drawn at whatever size is asked;
// the desktop is offered a few common sizes.
QIcon ProgramIcon();

} // namespace kelvaris
