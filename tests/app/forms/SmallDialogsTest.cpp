// The message window, the error handler, the splash and the about box.
#include <QDesktopServices>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QUrl>

#include <map>
#include <stdexcept>

#include "CaptionIds.h"
#include "ColourContrast.h"
#include "FrmAbout.h"
#include "RollPanel.h"
#include "SplashScreen_U.h"
#include "WindowFixture.h"

using namespace kelvaris;
using kelvaris::test::ClickAsAPerson;
using kelvaris::test::CollectMessages;
using kelvaris::test::Contrast;
using kelvaris::test::Luminance;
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

// The links keep the skin's link colour, which stands out of a dark skin's
// dialog as well as of a light one.
TEST_F(WindowTest, AboutBoxLinksAreReadableInEverySkin)
{
    for (int skin : {1, 2, 3}) {
        SCOPED_TRACE(skin);
        Data.Exec("Kelvaris.qdb", "UPDATE USER_OPTIONS SET SKIN_ID = " + std::to_string(skin));
        Close();
        Open();
        TFrmAboutForm about;
        about.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&about));
        const QImage shot = about.grab().toImage();
        for (QLabel* link : {about.spSkinLinkLabel1, about.spSkinLinkLabel2}) {
            const QRect r = link->geometry();
            std::map<QRgb, int> counts;
            for (int y = r.top(); y <= r.bottom(); ++y)
                for (int x = r.left(); x <= r.right(); ++x) ++counts[shot.pixel(x, y)];
            const QRgb ground =
                std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) { return a.second < b.second; })
                    ->first;
            double best = 1;
            for (const auto& [colour, n] : counts) best = std::max(best, Contrast(Luminance(colour), Luminance(ground)));
            EXPECT_GE(best, 3.0) << link->text().toStdString();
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
