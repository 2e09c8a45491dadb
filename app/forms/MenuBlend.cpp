#include "MenuBlend.h"

#include <QEvent>
#include <QMenu>
#include <QPointer>
#include <QPropertyAnimation>

namespace kelvaris {

namespace {

// Lives as a child of its menu and fades it in at every showing.
class TMenuBlend : public QObject {
public:
    explicit TMenuBlend(QMenu* menu) : QObject(menu), Menu(menu)
    {
        setObjectName("MenuBlend");
        Fade = new QPropertyAnimation(menu, "windowOpacity", this);
        Fade->setDuration(MenuFadeMs);
        Fade->setStartValue(0.0);
        Fade->setEndValue(MenuOpacity);
        // Transparent before the menu maps, so that it never flashes opaque.
        connect(menu, &QMenu::aboutToShow, this, [this] {
            Fade->stop();
            Menu->setWindowOpacity(0.0);
        });
        connect(menu, &QMenu::aboutToHide, Fade, &QPropertyAnimation::stop);
        menu->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == Menu && event->type() == QEvent::Show) Fade->start();
        return false;
    }

private:
    QMenu* Menu;
    QPropertyAnimation* Fade = nullptr;
};

} // namespace

void BlendMenu(QMenu* menu)
{
    if (!menu || menu->findChild<QObject*>("MenuBlend", Qt::FindDirectChildrenOnly)) return;
    new TMenuBlend(menu);
}

void BlendMenus(QWidget* form)
{
    for (QMenu* m : form->findChildren<QMenu*>()) BlendMenu(m);
}

} // namespace kelvaris
