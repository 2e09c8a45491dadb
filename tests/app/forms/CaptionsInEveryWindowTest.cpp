// In each language every text of every menu and window comes from that
// language's rows of the shipped language table: a tagged component shows
// its caption's row, any other text is a row of the language too or one of
// the few texts that are the same in every language (names and numbers).
// A caption id without a row in the language is a fault of the shipped
// data, not a reason to show English.
#include <QAbstractButton>
#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QSet>
#include <QTest>
#include <QTextDocumentFragment>

#include <map>
#include <string>
#include <vector>

#include "BoardForm_U.h"
#include "CaptionIds.h"
#include "FrmAbout.h"
#include "FrmBookLearning_U.h"
#include "FrmImproveBook_U.h"
#include "FrmSetupBoard_U.h"
#include "KelvarisMessage_U.h"
#include "RollPanel.h"
#include "SplashScreen_U.h"
#include "StatusPanel.h"
#include "WindowFixture.h"

using namespace kelvaris;
using kelvaris::test::WindowTest;

namespace {

std::string Text(const QString& s) { return s.toStdString(); }

// The shown text of a component, as the language switch sets it.
QString ShownText(const QObject* o)
{
    if (auto* panel = qobject_cast<const TRollPanel*>(o)) return panel->caption();
    if (auto* a = qobject_cast<const QAction*>(o)) return a->text();
    if (auto* m = qobject_cast<const QMenu*>(o)) return m->title();
    if (auto* g = qobject_cast<const QGroupBox*>(o)) return g->title();
    if (auto* l = qobject_cast<const QLabel*>(o))
        return Qt::mightBeRichText(l->text()) ? QTextDocumentFragment::fromHtml(l->text()).toPlainText() : l->text();
    if (auto* b = qobject_cast<const QAbstractButton*>(o)) return b->text();
    if (auto* w = qobject_cast<const QWidget*>(o); w && w->isWindow()) return w->windowTitle();
    return {};
}

class CaptionsInEveryWindow : public WindowTest {
protected:
    // Every caption of the language, by id.
    std::map<int, QString> Rows(int language) const
    {
        std::map<int, QString> rows;
        for (const auto& r : Data.Rows("Languages.qdb", "SELECT ID, CAPTION FROM LANGUAGE_CAPTIONS WHERE LANGUAGE_ID = " +
                                                            std::to_string(language)))
            rows[std::stoi(r[0])] = QString::fromStdString(r[1]);
        return rows;
    }

    // The texts that no language changes.
    QSet<QString> NeutralTexts() const
    {
        QSet<QString> texts{ProgramCaption, "8 x 8 (Morvik)", "8 x 8 (Talsen)", "10 x 10", "OK", "00:00:00.0",
                            "1",            "10",             "100",            "500",     "1000"};
        for (char c = 'a'; c <= 'j'; ++c) texts << QString(QChar(c));
        for (int i = 1; i <= 10; ++i) texts << QString::number(i);
        for (const auto& r : Data.Rows("Skins.qdb", "SELECT NAME FROM SKINS")) texts << QString::fromStdString(r[0]);
        return texts;
    }

    // Checks root and everything below it; returns how many texts it saw.
    int Check(const QObject* root, int language)
    {
        const std::map<int, QString> rows = Rows(language);
        QSet<QString> rowTexts;
        for (const auto& [id, text] : rows) rowTexts << text;
        const QSet<QString> neutral = NeutralTexts();
        std::vector<const QObject*> objects{root};
        for (const QObject* o : root->findChildren<QObject*>()) objects.push_back(o);
        int seen = 0;
        for (const QObject* o : objects) {
            // A submenu's entry shows its menu's title, checked with the menu.
            if (auto* a = qobject_cast<const QAction*>(o); a && a->menu()) continue;
            const QString shown = ShownText(o);
            if (shown.isEmpty()) continue;
            ++seen;
            const std::string where = Text(root->objectName()) + "/" + Text(o->objectName()) + " \"" + Text(shown) + "\"";
            bool tagged = false;
            const int tag = o->property(TagProperty).toInt(&tagged);
            if (tagged && tag > CaptionTagBase) {
                const auto row = rows.find(tag - CaptionTagBase);
                if (row == rows.end()) {
                    ADD_FAILURE() << where << ": caption " << tag - CaptionTagBase << " has no row in language "
                                  << language;
                    continue;
                }
                if (dynamic_cast<const TStatusPanel*>(o)) {
                    // The panel shows its caption before the engine's figure, joined by one colon.
                    QString caption = row->second.trimmed();
                    if (caption.endsWith(':')) caption.chop(1);
                    EXPECT_TRUE(shown.contains(caption.trimmed())) << where;
                } else {
                    EXPECT_EQ(shown, row->second) << where;
                }
            } else {
                EXPECT_TRUE(rowTexts.contains(shown) || neutral.contains(shown))
                    << where << " is no text of language " << language;
            }
        }
        return seen;
    }
};

} // namespace

TEST_F(CaptionsInEveryWindow, EveryMenuAndWindowInEachLanguage)
{
    for (int language : {LanguageEnglish, LanguageGerman, LanguageGreek}) {
        SCOPED_TRACE("language " + std::to_string(language));
        Data.Exec("Kelvaris.qdb", "UPDATE USER_OPTIONS SET ANALYSE_MODE = 0, LANGUAGE_ID = " + std::to_string(language));
        TKelvarisForm& w = ShowWindow();
        EXPECT_GT(Check(&w, language), 50);
        if (language == LanguageEnglish) {
            EXPECT_EQ(Text(w.mnuTimeDependet->title()), "Time dependent");
        }

        // Each dialog as it shows itself.
        const auto shown = [&](QWidget* dialog) {
            dialog->show();
            QCoreApplication::processEvents();
            EXPECT_GT(Check(dialog, language), 0) << Text(dialog->objectName());
            delete dialog;
        };
        shown(new TFrmImproveBook(&w));
        shown(new TFrmBookLearning(&w));
        shown(new TFrmAboutForm(&w));
        // Not the program's splash: the main window's activation would free that one.
        auto* splash = new TSplashScreen;
        SplashScreen = nullptr;
        shown(splash);
        auto* setup = new TFrmSetupBoard(&w);
        setup->BoardView->LoadSkin(w.EngineBoard, Md->FieldInt("SKIN_ID"));
        setup->SetGame(w.MainGame.get());
        shown(setup);
        auto* message = new TKelvarisMessage(&w);
        message->show();
        QCoreApplication::processEvents();
        // The program's caption, as on the main window; no internal name.
        EXPECT_EQ(message->windowTitle(), w.windowTitle());
        shown(message);
        EndWindow();
    }
}

// A language switch sizes the clock captions for the new language, also back
// to a shorter one.
TEST_F(CaptionsInEveryWindow, SwitchingBackRestoresTheInformationPanelsWidths)
{
    TKelvarisForm& w = ShowWindow();
    QCoreApplication::processEvents();
    const int caption = w.spBlackLabel->minimumWidth(), clockLeft = w.spBlackTime->x();
    w.German1->trigger();
    QCoreApplication::processEvents();
    ASSERT_GT(w.spBlackLabel->minimumWidth(), caption) << "\"Schwarz:\" is wider than \"Black:\"";
    w.English1->trigger();
    QCoreApplication::processEvents();
    EXPECT_EQ(w.spBlackLabel->minimumWidth(), caption);
    EXPECT_EQ(w.spBlackTime->x(), clockLeft);
}
