#include "SkinFrame.h"

#include <QAction>
#include <QCursor>
#include <QDialog>
#include <QEvent>
#include <QLabel>
#include <QLayout>
#include <QLoggingCategory>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QScreen>
#include <QShortcut>
#include <QTimer>
#include <QWindow>

#include <algorithm>

#include "CaptionBar.h"
#include "CaptionIds.h"
#include "DataRules.h"
#include "DesktopRequests.h"
#include "FrameGeometry.h"
#include "MainData_U.h"
#include "MenuBlend.h"
#include "QtRect.h"
#include "StaleHover.h"

namespace kelvaris {

// The frame's decisions on the desktop's states, for a run that goes wrong:
// QT_LOGGING_RULES="kelvaris.frame.debug=true".
Q_LOGGING_CATEGORY(FrameLog, "kelvaris.frame", QtWarningMsg)

namespace {

// How far along a side from a corner a press still grabs the corner.
constexpr int CornerLength = 16;

// The way out is watched every 100 ms for at most two seconds; what the
// desktop did within three seconds before its end belongs to it.
constexpr int UnfilledCheckCount = 20;
constexpr qint64 UnfilledCheckSpan = 3000;

constexpr Qt::WindowStates FillingStates = Qt::WindowMaximized | Qt::WindowFullScreen;

Qt::CursorShape CursorFor(unsigned edges)
{
    switch (edges) {
    case EdgeLeft | EdgeTop:
    case EdgeRight | EdgeBottom: return Qt::SizeFDiagCursor;
    case EdgeRight | EdgeTop:
    case EdgeLeft | EdgeBottom: return Qt::SizeBDiagCursor;
    case EdgeLeft:
    case EdgeRight: return Qt::SizeHorCursor;
    default: return Qt::SizeVerCursor;
    }
}

// The item shows the caption of that id in the user's language once its
// window is localised.
QAction* Captioned(QAction* item, int captionId)
{
    item->setProperty(TagProperty, CaptionTagBase + captionId);
    return item;
}

} // namespace

TSkinFrame::TSkinFrame(QWidget* form, const TFrameStyle& style) : QWidget(form), Style(style), Form(form), Drag(form)
{
    setObjectName("SkinFrame");
    setAttribute(Qt::WA_StyledBackground);
    setMouseTracking(true);
    Drag.Magnetic = style.Magnetic;
    UnfilledCheck = new QTimer(this);
    UnfilledCheck->setInterval(100);
    connect(UnfilledCheck, &QTimer::timeout, this, &TSkinFrame::CheckUnfilled);
    if (form->minimumSize() == form->maximumSize()) FixedClient = form->minimumSize();
    // Qt drops the frameless hint while a desktop button is asked for.
    form->setWindowFlags((form->windowFlags() & ~(Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint |
                                                  Qt::WindowContextHelpButtonHint | Qt::WindowSystemMenuHint)) |
                         Qt::FramelessWindowHint);

    CaptionBar = new TCaptionBar(*this, style, form);
    if (style.SystemMenu) CreateSystemMenu();
    // Alt+F4 as on any desktop, which closes a dialog by it also where the
    // dialog shows no close button; a desktop that takes the keys itself
    // closes the window the same way.
    if (style.Close || qobject_cast<QDialog*>(form)) {
        auto* close = Captioned(new QAction("&Close", form), 97);
        close->setObjectName("SkinCloseAction");
        close->setShortcut(QKeySequence(Qt::ALT | Qt::Key_F4));
        close->setShortcutContext(Qt::WindowShortcut);
        connect(close, &QAction::triggered, form, [form] { form->close(); });
        form->addAction(close);
        if (SystemMenu) {
            SystemMenu->addSeparator();
            SystemMenu->addAction(close);
        }
    }
    if (CaptionBar->SystemButton && SystemMenu)
        connect(CaptionBar->SystemButton, &QAbstractButton::clicked, this, [this] { PopupSystemMenu(); });
    if (CaptionBar->MinimizeButton)
        connect(CaptionBar->MinimizeButton, &QAbstractButton::clicked, this, &TSkinFrame::Minimize);
    if (CaptionBar->MaximizeButton)
        connect(CaptionBar->MaximizeButton, &QAbstractButton::clicked, this, &TSkinFrame::ToggleMaximize);
    if (CaptionBar->RollUpButton)
        connect(CaptionBar->RollUpButton, &QAbstractButton::clicked, this, [this] { SetRolledUp(!Rolled); });
    if (CaptionBar->CloseButton)
        connect(CaptionBar->CloseButton, &QAbstractButton::clicked, form, [form] { form->close(); });
    if (style.BlendMenus) BlendMenus(form);

    form->installEventFilter(this);
    for (QMenu* menu : form->findChildren<QMenu*>()) menu->installEventFilter(this);
    // The skin's sizes before the first layout.
    ensurePolished();
    CaptionBar->ensurePolished();
    Clock.start();
    Normal.Own(ToRect(form->geometry()));
    Relayout();
    lower();
}

TSkinFrame::~TSkinFrame() = default;

TSkinFrame* TSkinFrame::Of(const QWidget* form)
{
    return form ? form->findChild<TSkinFrame*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

void TSkinFrame::SetBorderWidth(int width)
{
    // The skin's reader refuses sizes outside these; what it cannot see stays usable.
    width = std::clamp(width, MinFrameBorder, MaxFrameBorder);
    if (width == Border) return;
    Border = width;
    Relayout();
}

void TSkinFrame::SetCaptionHeight(int height)
{
    height = std::clamp(height, MinCaptionHeight, MaxCaptionHeight);
    if (height == Caption) return;
    Caption = height;
    Relayout();
}

void TSkinFrame::Relayout()
{
    // Polishing sets the skin's sizes, which lay the frame out again.
    if (!CaptionBar || Relaying) return;
    Relaying = true;
    ensurePolished();
    const int b = Border, c = Caption;
    Form->setContentsMargins(b, b + c, b, b);
    if (Rolled) {
        Form->setMinimumHeight(RolledHeight());
        Form->setMaximumHeight(RolledHeight());
        Form->resize(Form->width(), RolledHeight());
    } else if (FixedClient.isValid()) {
        Form->setFixedSize(FixedClient + QSize(2 * b, 2 * b + c));
    }
    const QRect all = Form->rect();
    setGeometry(all);
    // The border ring only: the form's own controls get every press inside it.
    setVisible(b > 0);
    if (b > 0) setMask(QRegion(all) - QRegion(all.adjusted(b, b, -b, -b)));
    CaptionBar->setGeometry(b, b, std::max(0, all.width() - 2 * b), c);
    CaptionBar->Resize();
    // Rolled up, the menu bar stays below the caption, cut off by the
    // window's foot: the ring is drawn over it there.
    if (Rolled) raise();
    else lower();
    CaptionBar->raise();
    Drag.CaptionBand = b + c;
    Relaying = false;
}

void TSkinFrame::CreateSystemMenu()
{
    SystemMenu = new QMenu(Form);
    SystemMenu->setObjectName("SkinSystemMenu");
    RestoreItem = Captioned(SystemMenu->addAction("&Restore", this, &TSkinFrame::Restore), 92);
    if (Style.Minimize) Captioned(SystemMenu->addAction("Mi&nimize", this, &TSkinFrame::Minimize), 93);
    if (Style.Maximize) MaximizeItem = Captioned(SystemMenu->addAction("Ma&ximize", this, &TSkinFrame::Maximize), 94);
    if (Style.RollUp) {
        // Two items, one shown at a time, so that each keeps its own caption.
        RollUpItem = Captioned(SystemMenu->addAction("Roll &up", this, [this] { SetRolledUp(true); }), 95);
        RollDownItem = Captioned(SystemMenu->addAction("Roll &down", this, [this] { SetRolledUp(false); }), 96);
    }
    auto* open = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_Space), Form);
    open->setObjectName("SkinSystemMenuShortcut");
    connect(open, &QShortcut::activated, this, [this] { PopupSystemMenu(); });
    UpdateStateShown();
}

void TSkinFrame::PopupSystemMenu(QPoint globalPos)
{
    if (!SystemMenu) return;
    if (globalPos.isNull())
        globalPos = CaptionBar->mapToGlobal(QPoint(CaptionBar->SystemButton->x(), CaptionBar->height()));
    SystemMenu->popup(globalPos);
}

void TSkinFrame::UpdateStateShown()
{
    if (CaptionBar->MaximizeButton) CaptionBar->MaximizeButton->SetAlternate(Maximized);
    if (CaptionBar->RollUpButton) CaptionBar->RollUpButton->SetAlternate(Rolled);
    if (RestoreItem) RestoreItem->setEnabled(Maximized);
    if (MaximizeItem) MaximizeItem->setEnabled(!Maximized);
    if (RollUpItem) RollUpItem->setVisible(!Rolled);
    if (RollDownItem) RollDownItem->setVisible(Rolled);
}

void TSkinFrame::SetFormState(Qt::WindowStates states)
{
    const bool drop = !(states & FillingStates);
    qCDebug(FrameLog) << "ask" << states << "reported" << ReportedFilling << "unfilling" << Unfilling;
    if (drop) {
        // Until they are gone, what the desktop reports on the way out is no
        // maximise of its own. That holds also after a report of neither:
        // openbox's own end of full screen passes through none on its way
        // back to the maximise beneath, which Qt may report in between.
        if (DesktopStateReadable(Form->windowHandle())) {
            Unfilling = true;
            UnfilledChecks = 0;
            UnfilledCheck->start();
        } else if (ReportedFilling) {
            Unfilling = true;
        }
        // Before Qt's own requests, which the desktop then finds done.
        DesktopDropFillingState(Form->windowHandle());
    }
    ChangingState = true;
    Form->setWindowState(states);
    ChangingState = false;
    // Qt tells a state change of a shown window only to a desktop; with none
    // there, the state it wrote at the first show would stay.
    if (drop) ForgetFillingStateIfUnmanaged(Form->windowHandle());
}

void TSkinFrame::CheckUnfilled()
{
    // Qt drops a report equal to the one before it, so the end of the way
    // out may never be reported: the desktop's own state tells.
    Qt::WindowStates held;
    const bool read = ReadDesktopFillingState(Form->windowHandle(), held);
    const bool holds = read && held;
    if (holds && ++UnfilledChecks < UnfilledCheckCount) return;
    qCDebug(FrameLog) << "way out through, holds" << holds << "after" << UnfilledChecks;
    UnfilledCheck->stop();
    Unfilling = false;
    // Still there two seconds after it was asked away: a maximise of the
    // desktop's own that came too close behind the way out to be reported.
    // Nothing the desktop did to the window meanwhile was the window's own.
    if (holds && !Maximized && !Rolled && !(Form->windowState() & Qt::WindowMinimized)) {
        RestoreBounds = BoundsBeforeDesktopFill(UnfilledCheckSpan);
        EnterMaximized();
    }
}

void TSkinFrame::Maximize()
{
    if (Maximized) return;
    if (Rolled) SetRolledUp(false);
    RestoreBounds = Form->geometry();
    EnterMaximized();
}

void TSkinFrame::EnterMaximized()
{
    Maximized = true;
    FullScreenSeen = MaximizedSeen = Unfilling = false;
    UnfilledCheck->stop();
    // Full screen is how a managed desktop lets a window cover its panels
    // too. A maximise of the desktop's own stays beside it, so that the
    // desktop's own restore is there to take it away.
    const Qt::WindowStates states = (Form->windowState() & ~Qt::WindowMinimized) | Qt::WindowFullScreen;
    // Sized first, for a bare X server where no one answers the state; the
    // state comes after, as Qt drops it from a window whose geometry it is
    // then asked to change, and the desktop would soon take it away.
    if (QScreen* screen = Form->screen()) Form->setGeometry(screen->geometry());
    SetFormState(states);
    UpdateStateShown();
}

void TSkinFrame::Restore()
{
    if (!Maximized) return;
    Maximized = false;
    FullScreenSeen = MaximizedSeen = false;
    if (Rolled) SetRolledUp(false);
    SetFormState(Form->windowState() & ~FillingStates);
    PlaceRestored();
    UpdateStateShown();
}

void TSkinFrame::PlaceRestored()
{
    if (!RestoreBounds.isValid()) return;
    Form->setGeometry(RestoreBounds);
    // The window's own bounds again, also where the desktop's report of the
    // way out comes after the move, which then does not count as normal.
    Normal.Own(ToRect(RestoreBounds));
}

void TSkinFrame::LeaveFullScreen()
{
    FullScreenSeen = MaximizedSeen = false;
    SetFormState(Form->windowState() & ~FillingStates);
}

void TSkinFrame::ToggleMaximize()
{
    if (Maximized) Restore();
    else Maximize();
}

void TSkinFrame::Minimize()
{
    // Qt asks for the other states anew around the iconify, and a desktop
    // may take the full screen asked again as a call to show the window.
    if (DesktopIconify(Form->windowHandle())) return;
    SetFormState(Form->windowState() | Qt::WindowMinimized);
}

void TSkinFrame::SetRolledUp(bool rolled)
{
    if (rolled == Rolled || !Style.RollUp) return;
    if (rolled) {
        // A maximised window rolls up to a bar across the top of its screen
        // and rolls down maximised again. The desktop's full screen would
        // keep it screen high meanwhile.
        if (Maximized) LeaveFullScreen();
        UnrolledHeight = Form->height();
        SavedMinimum = Form->minimumSize();
        SavedMaximum = Form->maximumSize();
        RolledAway.clear();
        for (QObject* child : Form->children()) {
            auto* w = qobject_cast<QWidget*>(child);
            if (!w || w == this || w == CaptionBar || w->isWindow() || w->isHidden()) continue;
            // A shown menu bar keeps the window's shortcuts and its menus'
            // keys working.
            if (qobject_cast<QMenuBar*>(w)) continue;
            RolledAway.emplace_back(w);
            w->hide();
        }
        Rolled = true;
        Relayout();
    } else {
        Rolled = false;
        // A minimum the layout had set is left to the layout again, so that
        // it goes on following the contents; one set by hand comes back.
        const QLayout* layout = Form->layout();
        if (layout && SavedMinimum == layout->totalMinimumSize()) Form->setMinimumSize(0, 0);
        else Form->setMinimumSize(SavedMinimum);
        Form->setMaximumSize(SavedMaximum);
        for (const QPointer<QWidget>& w : RolledAway)
            if (w) w->show();
        RolledAway.clear();
        Relayout();
        if (Maximized) EnterMaximized();
        else Form->resize(Form->width(), UnrolledHeight);
    }
    UpdateStateShown();
}

QRect TSkinFrame::NormalGeometry() const
{
    if (Maximized) return RestoreBounds;
    if (Rolled) return QRect(Form->pos(), QSize(Form->width(), UnrolledHeight));
    return Form->geometry();
}

void TSkinFrame::CentreOnOwner()
{
    // Qt's own placement of a dialog allows for a desktop's frame, which
    // this window does not have.
    const QWidget* owner = Form->parentWidget() ? Form->parentWidget()->window() : nullptr;
    if (!owner || !owner->isVisible()) return;
    const QRect o = owner->frameGeometry();
    QRect r(QPoint(), Form->frameGeometry().size());
    r.moveCenter(o.center());
    // Kept on the owner's screen, also when the owner is rolled up at its top.
    if (const QScreen* screen = owner->screen()) {
        const TRect fitted = FittedBounds(ToRect(r), {ToRect(screen->availableGeometry())});
        r.moveTo(fitted.Left, fitted.Top);
    }
    Form->move(r.topLeft());
}

void TSkinFrame::WatchDesktopState()
{
    QWindow* handle = Form->windowHandle();
    if (handle == Watched) return;
    if (Watched) Watched->removeEventFilter(this);
    Watched = handle;
    StateWatch.reset();
    if (!Watched) return;
    Watched->installEventFilter(this);
    StateWatch = TDesktopStateWatch::Watch(Watched, [this](bool deleted) {
        // Fluxbox deletes the state also in passing, between taking its
        // maximise away and giving it again: a deletion counts once the
        // desktop still holds no filling state 300 ms later.
        if (deleted) QTimer::singleShot(300, this, &TSkinFrame::DesktopStateDeleted);
        else if (QtBehind) QTimer::singleShot(0, this, &TSkinFrame::ReportWhatQtDrops);
    });
}

void TSkinFrame::DesktopStateDeleted()
{
    Qt::WindowStates held;
    if (!ReadDesktopFillingState(Form->windowHandle(), held) || held) return;
    // Qt takes no word from a deletion, which means no state at all.
    qCDebug(FrameLog) << "desktop deleted its state; Qt told" << QtReported;
    if (QtReported & FillingStates) QtBehind = true;
    DesktopReported(Qt::WindowNoState);
}

void TSkinFrame::ReportWhatQtDrops()
{
    Qt::WindowStates held;
    if (!QtBehind || (Form->windowState() & Qt::WindowMinimized) ||
        !ReadDesktopFillingState(Form->windowHandle(), held, true) || held != (QtReported & FillingStates))
        return;
    qCDebug(FrameLog) << "desktop's state as Qt told it last, which Qt drops";
    QtBehind = false;
    DesktopReported(held);
    if (held && !Maximized && !Unfilling) DesktopFilled(held);
}

void TSkinFrame::DesktopFilled(Qt::WindowStates states)
{
    // Maximised or made full screen by the desktop or a caller: the whole
    // screen, as the frame's own maximise, once this change is through.
    // Full screen is that already where Qt has told it.
    qCDebug(FrameLog) << "the desktop maximised" << states;
    Maximized = true;
    FullScreenSeen = states & Qt::WindowFullScreen;
    RestoreBounds = BoundsBeforeDesktopFill();
    qCDebug(FrameLog) << "bounds to restore" << RestoreBounds;
    QTimer::singleShot(0, this, [this] {
        if (!Maximized) return;
        if (Rolled) {
            SetRolledUp(false);
        } else if (!(Form->windowState() & Qt::WindowFullScreen)) {
            // A full screen the desktop holds already is told no more.
            const bool seen = FullScreenSeen;
            EnterMaximized();
            FullScreenSeen = seen;
        }
    });
    UpdateStateShown();
}

void TSkinFrame::DesktopReported(Qt::WindowStates states)
{
    qCDebug(FrameLog) << "desktop reports" << states << "maximized" << Maximized << "unfilling" << Unfilling << "seen"
                      << FullScreenSeen << MaximizedSeen;
    ReportedFilling = states & FillingStates;
    // Where the desktop's own state can be read, that decides: a report of
    // neither can be a passing state of the desktop's.
    if (!ReportedFilling && !UnfilledCheck->isActive()) Unfilling = false;
    DesktopStateChanged(states);
}

void TSkinFrame::DesktopStateChanged(Qt::WindowStates states)
{
    // Only the desktop's answers come here, whatever the widget's state.
    // It reports a state some time after it was asked for; only once it had
    // it does its absence mean the desktop restored the window. Its own
    // restore takes its maximise away and leaves the full screen, which
    // goes with it.
    if (!Maximized || Rolled || (states & Qt::WindowMinimized)) return;
    const bool full = states & Qt::WindowFullScreen, maximized = states & Qt::WindowMaximized;
    FullScreenSeen = FullScreenSeen || full;
    if (full && maximized && !MaximizedSeen) {
        // Openbox holds both only in passing and then hides its maximise
        // beneath the full screen: a maximise counts once it stays.
        if (!DesktopStateReadable(Form->windowHandle())) {
            MaximizedSeen = true;
        } else {
            QTimer::singleShot(300, this, [this] {
                Qt::WindowStates held;
                if (Maximized && ReadDesktopFillingState(Form->windowHandle(), held) && held == FillingStates)
                    MaximizedSeen = true;
                qCDebug(FrameLog) << "maximise beside full screen" << held << "seen" << MaximizedSeen;
            });
        }
    }
    if ((FullScreenSeen && !full) || (MaximizedSeen && !maximized)) {
        qCDebug(FrameLog) << "the desktop restored";
        Maximized = false;
        LeaveFullScreen();
        // The desktop puts it back where it stood when the state was asked
        // for, which the frame had made the whole screen already.
        PlaceRestored();
        UpdateStateShown();
    }
}

void TSkinFrame::PlaceRolledMenu(QMenu* menu) const
{
    // The menu bar lies hidden below the rolled window's foot: its menus
    // open at the foot, or above the window where they opened upwards.
    const auto* bar = Form->findChild<QMenuBar*>(QString(), Qt::FindDirectChildrenOnly);
    if (!bar || !bar->actions().contains(menu->menuAction())) return;
    const QRect window = Form->frameGeometry();
    QRect r = menu->geometry();
    if (r.top() >= window.top() + Border + Caption) r.moveTop(window.bottom() + 1);
    else r.moveBottom(window.top() - 1);
    menu->move(r.topLeft());
}

QRect TSkinFrame::BoundsBeforeDesktopFill(qint64 passingWithin) const
{
    return ToQRect(Normal.Before(Clock.elapsed(), passingWithin));
}

bool TSkinFrame::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Watched && watched != Form) {
        if (event->type() == QEvent::WindowStateChange && event->spontaneous()) {
            QtReported = Watched->windowStates();
            QtBehind = false;
            DesktopReported(QtReported);
        }
        return false;
    }
    if (auto* menu = qobject_cast<QMenu*>(watched)) {
        if (event->type() == QEvent::Show && Rolled) PlaceRolledMenu(menu);
        // The menu held the mouse: the pointer left the window's buttons unheard.
        if (event->type() == QEvent::Hide) EndStaleHover(Form, QCursor::pos());
        return false;
    }
    if (watched != Form) return false;
    switch (event->type()) {
    case QEvent::Enter:
        // Back from a menu or a dialog that held the mouse meanwhile.
        if (auto* enter = dynamic_cast<QEnterEvent*>(event)) EndStaleHover(Form, enter->globalPosition().toPoint());
        break;
    case QEvent::WindowUnblocked:
    case QEvent::WindowActivate: EndStaleHover(Form, QCursor::pos()); break;
    case QEvent::Resize: Relayout(); [[fallthrough]];
    case QEvent::Move:
        if (!Maximized && !Rolled && !(Form->windowState() & (FillingStates | Qt::WindowMinimized))) {
            // The desktop's bounds may be passing ones on its way into a
            // filling state that it has not reported yet.
            if (event->spontaneous()) Normal.Desktops(ToRect(Form->geometry()), Clock.elapsed());
            else Normal.Own(ToRect(Form->geometry()));
        }
        break;
    case QEvent::Show:
        WatchDesktopState();
        if (!event->spontaneous()) CentreOnOwner();
        break;
    case QEvent::Hide:
        // A dialog hands the keyboard back to the window it belongs to, as a
        // desktop does; a bare X server would leave no window active.
        if (Form->parentWidget() && !event->spontaneous())
            if (QWidget* owner = Form->parentWidget()->window(); owner->isVisible()) owner->activateWindow();
        break;
    case QEvent::WindowTitleChange: CaptionBar->Title->setText(Form->windowTitle()); break;
    case QEvent::WindowStateChange:
        if (!ChangingState && !Maximized && !Unfilling && (Form->windowState() & FillingStates))
            DesktopFilled(Form->windowState());
        break;
    default: break;
    }
    return false;
}

bool TSkinFrame::event(QEvent* event)
{
    const bool done = QWidget::event(event);
    if (event->type() == QEvent::StyleChange) {
        Relayout();
        emit ChangeSkinData();
    }
    return done;
}

unsigned TSkinFrame::EdgesUnder(QPoint pos) const
{
    if (!Style.Sizeable || Maximized) return EdgeNone;
    unsigned edges = EdgesAt(pos.x(), pos.y(), width(), height(), Border, CornerLength);
    if (Rolled) edges &= ~unsigned(EdgeTop | EdgeBottom);
    return edges;
}

void TSkinFrame::mousePressEvent(QMouseEvent* event)
{
    const unsigned edges = event->button() == Qt::LeftButton ? EdgesUnder(event->position().toPoint()) : EdgeNone;
    if (edges == EdgeNone) {
        event->ignore();
        return;
    }
    Drag.Press(event->globalPosition().toPoint(), edges);
}

void TSkinFrame::mouseMoveEvent(QMouseEvent* event)
{
    if (Drag.Pressed()) {
        Drag.Move(event->globalPosition().toPoint());
        return;
    }
    const unsigned edges = EdgesUnder(event->position().toPoint());
    if (edges == EdgeNone) unsetCursor();
    else setCursor(CursorFor(edges));
}

void TSkinFrame::mouseReleaseEvent(QMouseEvent*) { Drag.Release(); }

} // namespace kelvaris
