// The picture the small dialogs show: a black and a white disc on a green
// square, drawn rather than shipped.
#pragma once

#include <QPixmap>

namespace kelvaris {

QPixmap ProgramPicture(int width, int height);

} // namespace kelvaris
