// Captions are text: a language table that users share may hold HTML, the
// name of a picture or of a named pipe, or a megabyte. Every window shows
// such a caption as the characters it is, loads nothing it names, and
// keeps its size; a caption longer than the table allows is said once at
// the start and the window's own text shows in its place.
#include <QAbstractButton>
#include <QGroupBox>
#include <QHelpEvent>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QTest>
#include <QTextDocumentFragment>
#include <QToolTip>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "CaptionIds.h"
#include "FrmAbout.h"
#include "FrmBookLearning_U.h"
#include "FrmImproveBook_U.h"
#include "FrmSetupBoard_U.h"
#include "RollPanel.h"
#include "SplashScreen_U.h"
#include "StatusPanel.h"
#include "WindowFixture.h"

using namespace kelvaris;
using kelvaris::test::CollectMessages;
using kelvaris::test::WindowTest;

namespace {

std::string Text(const QString& s) { return s.toStdString(); }

// A named pipe that counts how often something opens it for reading. A
// writer waits in a thread of its own and lets go at once, so a reader meets
// the end of the file instead of waiting for good, and the test fails where
// the program would hang.
class TPipeWatch {
public:
    explicit TPipeWatch(const QString& path) : Path(QFile::encodeName(path).toStdString())
    {
        if (mkfifo(Path.c_str(), 0600) != 0) throw std::runtime_error("cannot make the pipe " + Path);
        Writer = std::thread([this] {
            while (!Releasing) {
                const int fd = open(Path.c_str(), O_WRONLY); // returns once a reader comes
                if (!Releasing) ++Opens;
                if (fd >= 0) close(fd);
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        });
    }
    ~TPipeWatch()
    {
        Releasing = true;
        const int fd = open(Path.c_str(), O_RDONLY | O_NONBLOCK); // frees the waiting writer
        Writer.join();
        if (fd >= 0) close(fd);
    }
    int Count() const { return Opens; }

private:
    std::string Path;
    std::atomic<int> Opens{0};
    std::atomic<bool> Releasing{false};
    std::thread Writer;
};

// The text a component shows: a label's own in plain format, else what Qt
// reads out of it.
QString Shown(const QObject* o)
{
    if (auto* panel = qobject_cast<const TRollPanel*>(o)) return panel->caption();
    if (auto* l = qobject_cast<const QLabel*>(o))
        return l->textFormat() == Qt::PlainText ? l->text() : QTextDocumentFragment::fromHtml(l->text()).toPlainText();
    if (auto* b = qobject_cast<const QAbstractButton*>(o)) return b->text();
    if (auto* g = qobject_cast<const QGroupBox*>(o)) return g->title();
    if (auto* m = qobject_cast<const QMenu*>(o)) return m->title();
    if (auto* w = qobject_cast<const QWidget*>(o); w && w->isWindow()) return w->windowTitle();
    return {};
}

class HostileCaptions : public WindowTest {
protected:
    // Every text of window shows caption as it is: a tagged component shows
    // it, no label that reads HTML holds it unescaped, every tip shows its
    // text (a status panel's and the information panel's with the caption),
    // and no label is taller than a few lines.
    void Check(QWidget* window, const QString& caption, bool showsCaptions = true)
    {
        const std::string name = Text(window->objectName());
        int tagged = 0;
        std::vector<QWidget*> widgets{window};
        for (QWidget* w : window->findChildren<QWidget*>()) widgets.push_back(w);
        for (QWidget* w : widgets) {
            const std::string where = name + "/" + Text(w->objectName());
            bool ok = false;
            if (w->property(TagProperty).toInt(&ok) > CaptionTagBase && ok) {
                ++tagged;
                if (dynamic_cast<TStatusPanel*>(w)) EXPECT_TRUE(Shown(w).contains(caption)) << where;
                else EXPECT_EQ(Shown(w), caption) << where;
            }
            if (auto* l = qobject_cast<QLabel*>(w)) {
                if (l->textFormat() != Qt::PlainText) {
                    EXPECT_FALSE(l->text().contains(caption)) << where;
                }
                EXPECT_LT(l->sizeHint().height(), 200) << where;
            }
            const QString tip = w->toolTip();
            if (tip.isEmpty() || !w->isVisible()) continue;
            // As a person's pause over the widget shows it.
            QHelpEvent help(QEvent::ToolTip, w->rect().center(), w->mapToGlobal(w->rect().center()));
            QApplication::sendEvent(w, &help);
            EXPECT_TRUE(QToolTip::isVisible()) << where;
            const QString shown = Qt::mightBeRichText(tip) ? QTextDocumentFragment::fromHtml(tip).toPlainText() : tip;
            if (qobject_cast<TRollPanel*>(w->parent()) || dynamic_cast<TStatusPanel*>(w)) {
                EXPECT_TRUE(shown.contains(caption)) << where << ": " << Text(shown);
            }
            QToolTip::hideText();
        }
        EXPECT_EQ(tagged > 0, showsCaptions) << name;
        EXPECT_LT(window->height(), 1000) << name;
    }
};

} // namespace

TEST_F(HostileCaptions, EveryWindowShowsThemAsTextAndLoadsNothing)
{
    // Short names: a caption holds at most 50 characters.
    const QString pipeName = Data.File("p"), big = Data.File("b.png");
    TPipeWatch pipe(pipeName);
    {
        QImage picture(3000, 3000, QImage::Format_Mono);
        picture.fill(0);
        ASSERT_TRUE(picture.save(big));
    }
    // Every menu title 47 characters long needs a wide screen; a picture
    // would need a tall one.
    TKelvarisForm::ScreenLayout = [] { return TScreenLayout{{0, 0, 4000, 1200}, {{0, 0, 4000, 1200}}}; };
    // The main window's height with the shipped captions.
    Data.Exec("Kelvaris.qdb", "UPDATE USER_OPTIONS SET LANGUAGE_ID = 1, ANALYSE_MODE = 0");
    const int height = ShowWindow().height();
    EndWindow();
    const QString captions[] = {
        "<b>x</b>",
        "<img src=" + pipeName + ">",
        "<img src=" + big + ">",
        "<a href=x><img src=" + pipeName + "></a>",
    };
    for (const QString& caption : captions) {
        SCOPED_TRACE(Text(caption));
        ASSERT_LE(caption.size(), 50);
        // Every caption in every language.
        Data.Exec("Languages.qdb", "UPDATE LANGUAGE_CAPTIONS SET CAPTION = '" + Text(caption) + "'");
        Data.Exec("Kelvaris.qdb", "UPDATE USER_OPTIONS SET LANGUAGE_ID = 1");
        const QStringList said = CollectMessages([&] {
            ShowWindow();
            QTest::qWait(50);
        });
        EXPECT_TRUE(said.isEmpty()) << Text(said.join(" | "));
        TKelvarisForm& w = *Window;
        Check(&w, caption);
        w.German1->trigger();
        Check(&w, caption);
        EXPECT_EQ(w.height(), height);

        const auto shown = [&](QWidget* dialog, bool showsCaptions = true) {
            dialog->show();
            QCoreApplication::processEvents();
            Check(dialog, caption, showsCaptions);
            delete dialog;
        };
        shown(new TFrmAboutForm(&w));
        shown(new TFrmImproveBook(&w));
        shown(new TFrmBookLearning(&w));
        auto* splash = new TSplashScreen;
        SplashScreen = nullptr; // the test's: the main window's activation would free the program's
        shown(splash);
        auto* setup = new TFrmSetupBoard(&w);
        setup->BoardView->LoadSkin(w.EngineBoard, Md->FieldInt("SKIN_ID"));
        setup->SetGame(w.MainGame.get());
        shown(setup);
        auto* message = new TKelvarisMessage(&w);
        message->spMessage->setText(caption); // a message, not a caption
        shown(message, false);
        EndWindow();
    }
    EXPECT_EQ(pipe.Count(), 0) << "a caption's picture was read from the pipe";
}

TEST_F(HostileCaptions, TooLongIsSaidOnceAndTheWindowsOwnTextShows)
{
    // A megabyte for the clock's label and the splash's welcome, one
    // character too many for the German white.
    Data.Exec("Languages.qdb", "UPDATE LANGUAGE_CAPTIONS SET CAPTION = hex(zeroblob(524288)) "
                               "WHERE ID IN (35, 62) AND LANGUAGE_ID = 1");
    Data.Exec("Languages.qdb",
              "UPDATE LANGUAGE_CAPTIONS SET CAPTION = '" + std::string(51, 'w') + "' WHERE ID = 36 AND LANGUAGE_ID = 2");
    Data.Exec("Kelvaris.qdb", "UPDATE USER_OPTIONS SET LANGUAGE_ID = 1, ANALYSE_MODE = 0");
    Open();
    new TSplashScreen;
    SplashScreen->show();
    EXPECT_EQ(Text(SplashScreen->spSkinLabel2->text()), "Welcome to Kelvaris");
    // As the program does: the evaluation's load keeps events running.
    SetMessagePump([] { QCoreApplication::processEvents(QEventLoop::AllEvents); });
    struct TPumpOff {
        ~TPumpOff() { SetMessagePump(nullptr); }
    } pumpOff;
    QString black, white;
    const QStringList shown = CollectMessages([&] {
        ShowWindow();
        QTest::qWait(50);
        black = Window->spBlackLabel->text();
        // The switch says nothing more.
        Window->German1->trigger();
        QTest::qWait(50);
        white = Window->spWhiteLabel->text();
    });
    ASSERT_EQ(shown.size(), 1) << Text(shown.join(" | "));
    EXPECT_EQ(Text(shown[0]), "Languages.qdb holds 3 captions longer than 50 characters (35, 62 in language 1; 36 in "
                              "language 2); the program shows the English text or its own in their place.");
    EXPECT_EQ(Text(black), "Black:");
    EXPECT_EQ(Text(white), "White:");
    EXPECT_EQ(Text(Window->spBlackLabel->text()),
              Data.Value("Languages.qdb", "SELECT CAPTION FROM LANGUAGE_CAPTIONS WHERE ID = 35 AND LANGUAGE_ID = 2"));
    // The clock's labels are as wide as their texts, not as a megabyte.
    EXPECT_LT(Window->spBlackLabel->width(), 200);
}
