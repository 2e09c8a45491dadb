// The message window, the error handler, the splash and the about box.
#include <QDesktopServices>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QToolButton>
#include <QUrl>

#include <functional>
#include <set>
#include <stdexcept>

#include "CaptionIds.h"
#include "ColourContrast.h"
#include "FrmAbout.h"
#include "FrmBookLearning_U.h"
#include "FrmImproveBook_U.h"
#include "FrmSetupBoard_U.h"
#include "RollPanel.h"
#include "SplashScreen_U.h"
#include "WindowFixture.h"

using namespace kelvaris;
using kelvaris::test::ClickAsAPerson;
using kelvaris::test::ClickSquare;
using kelvaris::test::CollectMessages;
using kelvaris::test::FirstLegalMove;
using kelvaris::test::MinimumTextContrast;
using kelvaris::test::TextContrast;
using kelvaris::test::WindowTest;

namespace {

class TUrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> Opened;
public slots:
    void Open(const QUrl& url) { Opened << url; }
};

} // namespace

TEST_F(WindowTest, ExceptionInASlotReachesTheMessageWindowAndTheProgramGoesOn)
{
    TKelvarisForm& w = ShowWindow();
    QObject owner;
    int later = 0;
    const QStringList shown = CollectMessages([&] {
        // Slots that nothing of the program's own guards: the event loop's
        // handler is the last net.
        QTimer::singleShot(0, &owner, [] { throw std::runtime_error("the disc fell off"); });
        QTimer::singleShot(5, &owner, [] { throw std::runtime_error(""); });
        QTimer::singleShot(10, &owner, [&later] { ++later; });
        QTest::qWait(200);
    });
    QStringList sorted = shown;
    sorted.sort();
    EXPECT_EQ(sorted, QStringList({"Exception : ", "Exception : the disc fell off"}));
    EXPECT_EQ(later, 1);
    // The message window was the main window's and is gone again.
    for (QWidget* top : QApplication::topLevelWidgets()) EXPECT_EQ(qobject_cast<TKelvarisMessage*>(top), nullptr);
    EXPECT_TRUE(w.isVisible());
    // A command clicked after it still runs.
    ClickAsAPerson(w.pnlGameInformations->RollButton);
    EXPECT_TRUE(w.pnlGameInformations->RolledUp());
}

TEST_F(WindowTest, MessageWindowShowsTheProgramsCaptionInEveryLanguageAndClosesWithOk)
{
    Data.Exec("Kelvaris.qdb", "UPDATE USER_OPTIONS SET LANGUAGE_ID = 3");
    Open();
    QString title;
    QSize size;
    QTimer::singleShot(0, [&] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* m = qobject_cast<TKelvarisMessage*>(top); m && m->isVisible()) {
                title = m->windowTitle();
                size = m->contentsRect().size(); // the client area, inside the frame
                QTest::mouseClick(m->OkButton, Qt::LeftButton);
            }
    });
    ShowKelvarisMessage(nullptr, "Black wins by 10");
    EXPECT_EQ(title.toStdString(), ProgramCaption);
    EXPECT_EQ(size, QSize(454, 207));
}

// A long message wraps between words, and inside a word wider than the
// window (a long book name), so that no part of it is cut off at either
// side: the window keeps its width and grows in height, within the screen.
TEST_F(WindowTest, LongMessagesWrapWithinTheWindowAndTheScreen)
{
    Open();
    const QString name = QString("Morvik_Quick_").repeated(23).left(300);
    const struct {
        const char* Case;
        QString Text;
        bool Whole; // fits on the screen
    } cases[] = {
        {"a 300-character book name",
         "cannot create books/" + name + "/" + name + ".boo.tmp: No such file or directory", true},
        {"one word", name, true},
        {"many words", QString("Exception : the disc fell off ").repeated(12), true},
        {"lines", "first\nsecond\nthird\nfourth\nfifth\nsixth\nseventh\neighth\nninth\ntenth", true},
        {"a megabyte", QString(1 << 20, QChar('m')), false},
    };
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Case);
        bool seen = false;
        QTimer::singleShot(0, [&] {
            for (QWidget* top : QApplication::topLevelWidgets())
                if (auto* m = qobject_cast<TKelvarisMessage*>(top); m && m->isVisible()) {
                    seen = true;
                    QLabel* text = m->spMessage;
                    const int lineHeight = text->fontMetrics().height();
                    EXPECT_EQ(m->contentsRect().width(), 454);
                    EXPECT_GE(m->contentsRect().height(), 207);
                    EXPECT_LE(m->width(), screen.width());
                    EXPECT_LE(m->height(), screen.height());
                    // No part of a line needs more room than the label has.
                    EXPECT_LE(text->minimumSizeHint().width(), text->width());
                    EXPECT_TRUE(m->contentsRect().contains(text->geometry()));
                    // Several lines, all of them inside the label.
                    EXPECT_GT(text->heightForWidth(text->width()), 3 * lineHeight);
                    if (c.Whole) {
                        EXPECT_LE(text->heightForWidth(text->width()), text->height());
                    }
                    QTest::mouseClick(m->OkButton, Qt::LeftButton);
                }
        });
        ShowKelvarisMessage(nullptr, c.Text);
        EXPECT_TRUE(seen);
    }
}

TEST_F(WindowTest, SplashShowsItsCaptionsAndGoesWhenTheMainWindowIsUp)
{
    const struct {
        const char* Case;
        int Language;
        bool DeleteCaptions;
        const char* Welcome;
    } cases[] = {
        {"Greek", 3, false, nullptr},
        {"no captions 62 and 63", 3, true, "Welcome to Kelvaris"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Case);
        Data.Exec("Kelvaris.qdb", "UPDATE USER_OPTIONS SET LANGUAGE_ID = " + std::to_string(c.Language));
        if (c.DeleteCaptions) Data.Exec("Languages.qdb", "DELETE FROM LANGUAGE_CAPTIONS WHERE ID IN (62, 63)");
        Open();
        new TSplashScreen;
        SplashScreen->show();
        const std::string welcome =
            c.Welcome ? c.Welcome
                      : Data.Value("Languages.qdb",
                                   "SELECT CAPTION FROM LANGUAGE_CAPTIONS WHERE ID = 62 AND LANGUAGE_ID = 3");
        EXPECT_EQ(SplashScreen->spSkinLabel2->text().toStdString(), welcome);
        if (c.DeleteCaptions) {
            EXPECT_EQ(SplashScreen->spSkinLabel1->text().toStdString(), "The program is loading. Please wait...");
        }
        EXPECT_EQ(SplashScreen->windowTitle(), "Kelvaris v. 2.0");
        ShowWindow();
        EXPECT_TRUE(QTest::qWaitFor([] { return SplashScreen == nullptr; }, 2000));
        EndWindow();
    }
}

TEST_F(WindowTest, AboutBoxLinksOpenTheReadmeOfTheDataFolder)
{
    Data.Exec("Kelvaris.qdb", "UPDATE USER_OPTIONS SET LANGUAGE_ID = 2");
    Open();
    TUrlCatcher catcher;
    QDesktopServices::setUrlHandler("file", &catcher, "Open");
    TFrmAboutForm about;
    about.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&about));
    EXPECT_EQ(about.windowTitle().toStdString(),
              Data.Value("Languages.qdb", "SELECT CAPTION FROM LANGUAGE_CAPTIONS WHERE ID = 82 AND LANGUAGE_ID = 2"));
    EXPECT_TRUE(about.spSkinLinkLabel1->text().contains(QString::fromStdString(
        Data.Value("Languages.qdb", "SELECT CAPTION FROM LANGUAGE_CAPTIONS WHERE ID = 83 AND LANGUAGE_ID = 2"))));
    for (QLabel* link : {about.spSkinLinkLabel1, about.spSkinLinkLabel2})
        QTest::mouseClick(link, Qt::LeftButton, Qt::NoModifier, QPoint(6, link->height() / 2));
    QDesktopServices::unsetUrlHandler("file");
    const QUrl readme = QUrl::fromLocalFile(QDir(Data.Path()).absoluteFilePath("README.md"));
    EXPECT_EQ(catcher.Opened, QList<QUrl>({readme, readme}));
    QTest::mouseClick(about.spSkinButton1, Qt::LeftButton);
    EXPECT_EQ(about.result(), 1);
    EXPECT_FALSE(about.isVisible());
}

// Alt+F4 closes each dialog as its Cancel or its closing otherwise does, also
// those that show no close button: on a bare X server no desktop takes the
// key for them.
TEST_F(WindowTest, AltF4ClosesTheDialogsWithoutCloseButton)
{
    TKelvarisForm& w = ShowWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    const struct {
        const char* Case;
        std::function<void()> Open; // returns once the dialog is closed
    } cases[] = {
        {"about", [&w] { w.AboutKelvaris1->trigger(); }},
        {"message", [&w] { ShowKelvarisMessage(&w, "Black wins by 10"); }},
        {"position editor", [&w] { w.action_SetupBoard->trigger(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Case);
        QString shown;
        bool closedByKey = false;
        int result = -1;
        QTimer::singleShot(0, [&] {
            auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!d || !QTest::qWaitForWindowActive(d)) return;
            shown = d->metaObject()->className();
            QTest::keyClick(d->windowHandle(), Qt::Key_F4, Qt::AltModifier);
            closedByKey = !d->isVisible();
            result = d->result();
            // Unanswered, it would hold the test.
            if (d->isVisible()) d->done(QDialog::Rejected);
        });
        c.Open();
        ASSERT_FALSE(shown.isEmpty()) << "no modal dialog came";
        EXPECT_TRUE(closedByKey) << shown.toStdString();
        EXPECT_EQ(result, QDialog::Rejected);
        EXPECT_TRUE(w.isVisible());
    }
}

namespace {

// Every text window draws, each at least MinimumTextContrast against what
// lies under it, and among them the named ones. Disabled controls may fade.
void ExpectReadableTexts(QWidget* window, const std::set<QString>& named)
{
    std::set<QString> measured;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (w->window() != window || !w->isVisibleTo(window) || !w->isEnabled()) continue;
        const double contrast = TextContrast(w);
        if (contrast < 0) continue;
        measured.insert(w->objectName());
        QString text;
        if (auto* l = qobject_cast<QLabel*>(w)) text = l->text();
        else if (auto* b = qobject_cast<QAbstractButton*>(w)) text = b->text();
        else if (auto* g = qobject_cast<QGroupBox*>(w)) text = g->title();
        EXPECT_GE(contrast, MinimumTextContrast)
            << window->objectName().toStdString() << " " << w->metaObject()->className() << " "
            << w->objectName().toStdString() << " \"" << text.toStdString() << '"';
    }
    for (const QString& name : named) EXPECT_TRUE(measured.count(name)) << name.toStdString() << " not measured";
}

} // namespace

// Every window's texts stand out of their ground in every shipped skin, the
// links of the about box included: the splash kept Qt's grey under the light
// texts of a dark skin.
TEST_F(WindowTest, TextsOfEveryWindowAreReadableInEverySkin)
{
    if (!KELVARIS_SHIPS_SKINS) GTEST_SKIP() << "this build ships no skins";
    // The computer answers a click at once: the move list has moves to show.
    Data.Exec("Kelvaris.qdb", "UPDATE USER_OPTIONS SET ENGINE_ID = 2, SEARCH_ID = 1, SKIN_ID = 1, START_AS_BLACK = 0, "
                              "ANIMATION = 0, ANALYSE_MODE = 0");
    TKelvarisForm& w = ShowWindow();
    ClickSquare(w, FirstLegalMove(*w.MainGame));
    ASSERT_EQ(w.MainGame->MoveCount, 2);
    const struct {
        const char* Case;
        std::function<QWidget*()> Make;
        std::set<QString> Named;
    } dialogs[] = {
        {"splash",
         [] {
             auto* splash = new TSplashScreen;
             SplashScreen = nullptr; // the test's, not the one the main window frees
             return splash;
         },
         {"spSkinLabel1", "spSkinLabel2", "SkinCaptionTitle"}},
        {"message",
         [] {
             auto* message = new TKelvarisMessage;
             message->spMessage->setText("Black wins by 10");
             return message;
         },
         {"spMessage", "spSkinButton1"}},
        {"about", [] { return new TFrmAboutForm; }, {"spSkinLinkLabel1", "spSkinLinkLabel2", "spSkinShadowLabel1"}},
        {"position editor", [] { return new TFrmSetupBoard; }, {"spStones", "spPlayer"}},
        {"book learning", [] { return new TFrmBookLearning; }, {"prgBookLearning", "bsSkinButton1"}},
        {"improve book", [] { return new TFrmImproveBook; }, {"rgGamesCount", "spBtnStart"}},
    };
    for (QAction* skin : w.popupSkins->actions()) {
        SCOPED_TRACE(skin->text().toStdString());
        skin->trigger();
        ASSERT_EQ(Setting("SKIN_ID"), std::to_string(skin->data().toInt()));
        // The coordinates are placed once the board is drawn smooth.
        ASSERT_TRUE(QTest::qWaitFor([&w] { return !w.LabelTimer->isActive(); }, 2000));
        ExpectReadableTexts(&w, {"spBlackTime", "spWhiteTime", "spBlackLabel", "spShowTime", "spSkinExPanel4",
                                 "spMovesGrid", "spDrawScore", "spDrawNodes", "skinMenuSkins", "CoordinateLabel0"});
        for (const auto& d : dialogs) {
            SCOPED_TRACE(d.Case);
            QPointer<QWidget> form = d.Make();
            form->show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
            ExpectReadableTexts(form, d.Named);
            delete form;
        }
    }
}

TEST_F(WindowTest, AboutBoxShowsEveryLineWholeInEveryLanguage)
{
    Open();
    for (int language : {1, 2, 3}) {
        SCOPED_TRACE(language);
        Md->SetField("LANGUAGE_ID", language);
        TFrmAboutForm about;
        about.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&about));
        for (QLabel* l : about.findChildren<QLabel*>()) {
            EXPECT_LE(l->sizeHint().width(), l->width()) << l->text().toStdString();
            EXPECT_LE(l->geometry().right(), about.width()) << l->text().toStdString();
        }
    }
}

#include "SmallDialogsTest.moc"
