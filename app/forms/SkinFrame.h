// The skinned frame a form is put into. It takes the place of the desktop's
// frame: it draws the border and the caption bar (the form's caption, the
// program picture and the caption buttons the form allows), moves the window
// by its caption and sizes it by its edges, maximises it to the whole screen,
// rolls it up to its caption and fades its menus in. Once a menu or a modal
// dialog let go of the mouse, no button of the window stays lit that the
// pointer left meanwhile. Its look is the program skin's: style-sheet rules
// for the object names "SkinFrame" (the border, and its sizes as
// qproperty-borderWidth and qproperty-captionHeight),
// "SkinCaptionBar", "SkinCaptionTitle" and the buttons "SkinSystemButton",
// "SkinMinimizeButton", "SkinMaximizeButton", "SkinRollUpButton" and
// "SkinCloseButton". A new skin reaches every open frame at once.
#pragma once

#include <QElapsedTimer>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QWidget>

#include <memory>
#include <vector>

#include "FrameGeometry.h"
#include "WindowDrag.h"

class QAction;
class QMenu;
class QTimer;
class QWindow;

namespace kelvaris {

class TCaptionBar;
class TDesktopStateWatch;

// What a form's frame offers.
struct TFrameStyle {
    bool SystemMenu = false;
    bool Minimize = false;
    bool Maximize = false;
    bool RollUp = false;
    bool Close = false; // the close button; a dialog closes by Alt+F4 also without it
    bool Sizeable = false;
    int Magnetic = 0;        // snaps to the screen edges within this many pixels; 0 = never
    bool BlendMenus = false; // the form's menus at alpha 230 with a fade-in
};

class TSkinFrame : public QWidget {
    Q_OBJECT
    Q_PROPERTY(int borderWidth READ BorderWidth WRITE SetBorderWidth)
    Q_PROPERTY(int captionHeight READ CaptionHeight WRITE SetCaptionHeight)
public:
    // Puts form, not yet shown, into the frame. A form of fixed size keeps
    // that size as its client area; the frame adds its own around it.
    TSkinFrame(QWidget* form, const TFrameStyle& style);
    ~TSkinFrame() override;

    // The frame of form, or null.
    static TSkinFrame* Of(const QWidget* form);

    const TFrameStyle Style;

    int BorderWidth() const { return Border; }
    void SetBorderWidth(int width);
    int CaptionHeight() const { return Caption; }
    void SetCaptionHeight(int height);

    // Maximised: the whole screen, not only its work area, and on a managed
    // desktop its full-screen state; Restore gives back the bounds the
    // window had before. A maximised window rolled up stays maximised and
    // rolls down so.
    bool IsMaximized() const { return Maximized; }
    void Maximize();
    void Restore();
    void ToggleMaximize();
    void Minimize();

    // Rolled up: only the caption bar stays; unrolled, the window has its
    // earlier height and its contents back.
    bool IsRolledUp() const { return Rolled; }
    void SetRolledUp(bool rolled);
    int RolledHeight() const { return 2 * Border + Caption; }

    // The window's bounds restored and unrolled: what the settings keep.
    QRect NormalGeometry() const;

    // Opens the system menu with its top left at globalPos (below the
    // program picture when null).
    void PopupSystemMenu(QPoint globalPos = {});

    TCaptionBar* CaptionBar = nullptr;
    QMenu* SystemMenu = nullptr; // null where the form has none

signals:
    // A new skin reached the frame.
    void ChangeSkinData();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    friend class TCaptionBar;
    void Relayout();
    void CreateSystemMenu();
    void UpdateStateShown();
    unsigned EdgesUnder(QPoint pos) const;
    void EnterMaximized();
    void LeaveFullScreen();
    void SetFormState(Qt::WindowStates states);
    void CheckUnfilled();
    void PlaceRestored();
    void CentreOnOwner();
    void WatchDesktopState();
    void DesktopReported(Qt::WindowStates states);
    void DesktopFilled(Qt::WindowStates states);
    void DesktopStateDeleted();
    void ReportWhatQtDrops();
    void DesktopStateChanged(Qt::WindowStates states);
    void PlaceRolledMenu(QMenu* menu) const;
    // The bounds to restore after a fill of the desktop's: none it gave
    // the window within passingWithin ms before.
    QRect BoundsBeforeDesktopFill(qint64 passingWithin = TNormalBounds::PassingMs) const;

    QWidget* Form;
    QPointer<QWindow> Watched; // the form's native window, whose state the desktop reports
    std::unique_ptr<TDesktopStateWatch> StateWatch; // every change of that state, deletions too
    int Border = 4;
    int Caption = 24;
    QSize FixedClient; // invalid unless the form has a fixed size
    bool Maximized = false;
    bool Rolled = false;
    bool ChangingState = false;
    bool FullScreenSeen = false;      // the desktop has reported the full screen asked for
    bool MaximizedSeen = false;       // and its own maximise beside it
    Qt::WindowStates ReportedFilling; // full screen and maximised in the desktop's latest report
    Qt::WindowStates QtReported;      // the latest report that came through Qt
    bool QtBehind = false;            // the desktop deleted its state since: Qt drops a report equal to that one
    bool Unfilling = false;           // those asked away, and not yet gone
    QTimer* UnfilledCheck = nullptr;  // reads the desktop's own state while Unfilling
    int UnfilledChecks = 0;
    bool Relaying = false;
    TNormalBounds Normal;  // the bounds neither maximised, minimised nor rolled up
    QElapsedTimer Clock;   // the time they came at
    QRect RestoreBounds;   // the bounds before maximising
    int UnrolledHeight = 0;
    QSize SavedMinimum, SavedMaximum;
    std::vector<QPointer<QWidget>> RolledAway;
    TWindowDrag Drag;
    QAction* RestoreItem = nullptr;
    QAction* MaximizeItem = nullptr;
    QAction* RollUpItem = nullptr;
    QAction* RollDownItem = nullptr;
};

} // namespace kelvaris
