// Menus drawn semi-transparent with a short fade-in. The opacity goes to the
// desktop's compositor; a desktop that composes no windows (a bare X server)
// ignores it and shows the menu opaque and whole.
#pragma once

class QMenu;
class QWidget;

namespace kelvaris {

// Alpha 230 of 255.
inline constexpr double MenuOpacity = 230.0 / 255.0;
inline constexpr int MenuFadeMs = 120;

void BlendMenu(QMenu* menu);
// Every menu the form owns.
void BlendMenus(QWidget* form);

} // namespace kelvaris
