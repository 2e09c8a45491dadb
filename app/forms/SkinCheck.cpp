/*
 * Checks that forms and menus under the current skin can show: each must fit the skin's screen,
 * keep its text height between MinTextPixels and MaxTextPixels, and not shrink below
 * LeastPartSide. Every failed check throws std::runtime_error through Fault, with a message naming
 * the widget by NameOf. CheckFormUnderSkin walks all children of one form. CheckPartShows checks
 * one part against its ancestors' maximum sizes and, once laid out, against the size a layout
 * would give it. CheckDialogsUnderSkin builds each dialog for a moment, localises, polishes and
 * lays it out, then measures it.
 */
#include "SkinCheck.h"

#include <QAction>
#include <QFontInfo>
#include <QLayout>
#include <QMenu>
#include <QWidget>

#include <algorithm>
#include <stdexcept>

#include "FrmAbout.h"
#include "FrmBookLearning_U.h"
#include "FrmImproveBook_U.h"
#include "FrmSetupBoard_U.h"
#include "KelvarisMessage_U.h"
#include "MainData_U.h"
#include "MainForm.h"
#include "SplashScreen_U.h"

namespace kelvaris {

namespace {

[[noreturn]] void Fault(const QString& text) { throw std::runtime_error(text.toStdString()); }

// A widget by the name the program gave it; one of Qt's own by its kind
// and the named widget it belongs to.
QString NameOf(const QWidget& w)
{
    // Names nest through owners, for example "QScrollBar of spMovesGrid" for an unnamed scroll bar
    // inside a named grid.
    if (!w.objectName().isEmpty()) return w.objectName();
    const QString kind = QString::fromLatin1(w.metaObject()->className());
    const QWidget* owner = w.parentWidget();
    return owner ? kind + " of " + NameOf(*owner) : kind;
}

void CheckFits(QSize least, const QString& what, const TRect& screen)
{
    // Either side too large is a fault, even if the other fits.
    if (least.width() > screen.Width || least.height() > screen.Height)
        Fault(QString("%1 needs at least %2 x %3 pixels, more than the %4 x %5 of its screen")
                  .arg(what)
                  .arg(least.width())
                  .arg(least.height())
                  .arg(screen.Width)
                  .arg(screen.Height));
}

void CheckText(const QWidget& w, const QString& what)
{
    // QFontInfo gives the pixel size the font really gets, so a sheet that sets the font in points
    // is judged in pixels too.
    const int pixels = QFontInfo(w.font()).pixelSize();
    if (pixels < MinTextPixels || pixels > MaxTextPixels)
        Fault(QString("the text of %1 is %2 pixels high; it must be %3 to %4")
                  .arg(what)
                  .arg(pixels)
                  .arg(MinTextPixels)
                  .arg(MaxTextPixels));
}

void CheckMenu(QMenu& menu, const QString& what, const TRect& screen)
{
    CheckText(menu, what);
    const auto& actions = menu.actions();
    // A menu with no visible action other than separators would not open, so its size is not
    // judged.
    if (std::none_of(actions.begin(), actions.end(), [](const QAction* a) { return a->isVisible() && !a->isSeparator(); }))
        return;
    // Polished first, so that the skin's sheet is applied before the size hint is taken.
    menu.ensurePolished();
    const QSize size = menu.sizeHint();
    if (size.width() < LeastPartSide || size.height() < LeastPartSide)
        Fault(QString("%1 would be %2 x %3 pixels: too small to be seen").arg(what).arg(size.width()).arg(size.height()));
    CheckFits(size, what, screen);
}

// As a layout sizes a widget at its least: its minimum size where one is
// set, else its least hint, or its hint where it may not shrink; never
// beyond its maximum.
int LeastAlong(QSizePolicy::Policy policy, int hint, int least, int minimum, int maximum)
{
    // Ignored gives 0; a policy that may shrink gives the least hint; any other gives the larger
    // of hint and least. The result is then capped at the maximum, and a set minimum overrides
    // both. Example: Fixed, hint 80, least 20, maximum 50, no minimum gives max(80, 20) = 80,
    // capped to 50.
    int size = policy == QSizePolicy::Ignored ? 0 : (policy & QSizePolicy::ShrinkFlag) ? least : std::max(hint, least);
    size = std::min(size, maximum);
    if (minimum > 0) size = minimum;
    return std::max(size, 0);
}

} // namespace

void CheckFormUnderSkin(QWidget& form, const QString& name, QSize least, const TRect& screen)
{
    form.ensurePolished();
    CheckFits(least, name, screen);
    CheckText(form, name);
    // Menus are judged as menus and then skipped; other children that are windows are skipped
    // here.
    for (QWidget* w : form.findChildren<QWidget*>()) {
        const QString what = name + "'s " + NameOf(*w);
        if (auto* menu = qobject_cast<QMenu*>(w)) {
            CheckMenu(*menu, what, screen);
            continue;
        }
        if (w->isWindow()) continue; // measured as a form of its own
        // A child's least size is the larger of its set minimum and its minimum size hint, side by
        // side.
        CheckFits(w->minimumSize().expandedTo(w->minimumSizeHint()), what, screen);
        // Qt's own parts of a widget draw their text in their owner's font,
        // and may keep a font of an earlier sheet: Qt does not take it back.
        if (!w->objectName().startsWith(QLatin1String("qt_"))) CheckText(*w, what);
    }
}

void CheckPartShows(const QWidget& part, const QString& name, const QWidget& form, bool laidOut)
{
    // An invalid minimum hint falls back to the size hint; either way each side is raised to at
    // least LeastPartSide.
    QSize need = part.minimumSizeHint();
    if (!need.isValid()) need = part.sizeHint();
    need = need.expandedTo(QSize(LeastPartSide, LeastPartSide));
    // Walks from the part up through its parents, stopping before the form. Every widget on the
    // way must allow the part's need in both directions, or the part could never get it. If the
    // form is not an ancestor, the walk goes on to the top window.
    for (const QWidget* w = &part; w && w != &form; w = w->parentWidget()) {
        const QString who = w == &part ? name : NameOf(*w);
        const QString whose = w == &part ? QString("it") : name;
        const auto atMost = [&](int most, int needed, const char* along) {
            if (most < needed)
                Fault(QString("%1 may be at most %2 pixels %3, less than the %4 %5 needs")
                          .arg(who)
                          .arg(most)
                          .arg(along)
                          .arg(needed)
                          .arg(whose));
        };
        atMost(w->maximumHeight(), need.height(), "high");
        atMost(w->maximumWidth(), need.width(), "wide");
    }
    // Before layout the size policy's result is not judged.
    if (!laidOut) return;
    const QSizePolicy policy = part.sizePolicy();
    const QSize hint = part.sizeHint(), least = part.minimumSizeHint();
    const QSize given(LeastAlong(policy.horizontalPolicy(), hint.width(), least.width(), part.minimumWidth(),
                                 part.maximumWidth()),
                      LeastAlong(policy.verticalPolicy(), hint.height(), least.height(), part.minimumHeight(),
                                 part.maximumHeight()));
    // A part a layout would make narrower or lower than LeastPartSide counts as unseen, even if
    // its maximums allow more.
    if (given.width() < LeastPartSide || given.height() < LeastPartSide)
        Fault(QString("%1 would be %2 x %3 pixels: too small to be seen").arg(name).arg(given.width()).arg(given.height()));
}

void CheckDialogsUnderSkin()
{
    // The screen is the one the main form's geometry gives once the form exists, else the screen
    // layout's work area.
    const TRect screen = KelvarisForm ? TKelvarisForm::SkinScreen(KelvarisForm->geometry())
                                      : TKelvarisForm::ScreenLayout().WorkArea;
    const auto measure = [&screen](QWidget& form, const QString& name) {
        // In the user's language, as they show.
        if (MainData) MainData->LocalizeComponent(&form);
        form.ensurePolished();
        if (QLayout* l = form.layout()) l->activate();
        // The least size is the larger of the form's set minimum and its minimum size hint after
        // layout.
        CheckFormUnderSkin(form, name, form.minimumSize().expandedTo(form.minimumSizeHint()), screen);
    };
    {
        // Each dialog lives in its own block, so it is destroyed before the next is built.
        TFrmAboutForm form;
        measure(form, "the about box");
    }
    {
        TKelvarisMessage form;
        measure(form, "the message window");
    }
    {
        TFrmBookLearning form;
        measure(form, "the book-learning window");
    }
    {
        TFrmImproveBook form;
        measure(form, "the improve-book window");
    }
    {
        TFrmSetupBoard form;
        measure(form, "the position editor");
    }
    // A splash that shows stays the program's splash.
    TSplashScreen* const shown = SplashScreen;
    {
        TSplashScreen form;
        measure(form, "the splash");
    }
    // Restored after the temporary splash is destroyed, so SplashScreen again holds the pointer it
    // had before the check.
    SplashScreen = shown;
}

} // namespace kelvaris
