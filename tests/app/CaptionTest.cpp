// Caption lookup and localisation of Qt objects.
#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "CaptionIds.h"
#include "MainData_U.h"
#include "TestData.h"

using namespace kelvaris;
using kelvaris::test::TDataDir;

namespace {

class Captions : public ::testing::Test {
protected:
    Captions()
    {
        // Captions that exist in one language only, or empty in one.
        Data.Exec("Languages.qdb", "INSERT INTO LANGUAGE_CAPTIONS VALUES (900, 1, 'Only English');"
                                   "INSERT INTO LANGUAGE_CAPTIONS VALUES (901, 2, 'Nur Deutsch');"
                                   "INSERT INTO LANGUAGE_CAPTIONS VALUES (902, 1, 'English behind empty Greek');"
                                   "INSERT INTO LANGUAGE_CAPTIONS VALUES (902, 3, '');");
    }
    TDataDir Data;
};

template <class T>
T* Tagged(QObject* parent, int tag, const QString& text)
{
    auto* o = new T(text);
    o->setProperty(TagProperty, tag);
    if (auto* w = qobject_cast<QWidget*>(parent)) {
        if (w->layout()) w->layout()->addWidget(o);
        else o->setParent(w);
    }
    return o;
}

} // namespace

TEST_F(Captions, LookUpWithFallbackToEnglish)
{
    TMainData md;
    const struct {
        int Language;
        int Id;
        const char* Text;
    } cases[] = {
        {1, 1, "&New game"},
        {2, 1, "&Neues Spiel"},
        {3, 1, "&Νέο παιχνίδι"},
        {3, 36, "Λευκά:"},
        {2, 36, "Weiß:"},
        {1, 38, " Score :"},                       // blanks belong to the text
        {3, 900, "Only English"},                  // missing in Greek: the English text of the same id
        {2, 900, "Only English"},
        {3, 902, "English behind empty Greek"},    // an empty text counts as missing
        {3, 901, ""},                              // no English either: nothing, not caption 1
        {1, 901, ""},
        {1, 99999, ""},
        {2, 0, ""},
    };
    for (const auto& c : cases) {
        md.SetField("LANGUAGE_ID", c.Language);
        EXPECT_EQ(md.GetCaption(c.Id), QString::fromUtf8(c.Text)) << "language " << c.Language << ", id " << c.Id;
    }
}

TEST_F(Captions, LocalizeComponentFollowsTheTags)
{
    TMainData md;
    QWidget form;
    form.setProperty(TagProperty, 10055);
    form.setWindowTitle("Setup Board");
    auto* layout = new QVBoxLayout(&form);
    (void)layout;
    auto* label = Tagged<QLabel>(&form, 10035, "Black:");
    auto* button = Tagged<QPushButton>(&form, 10061, "Cancel");
    auto* group = Tagged<QGroupBox>(&form, 10057, "Disc Color");
    group->setLayout(new QVBoxLayout);
    auto* radio = Tagged<QRadioButton>(group, 10056, "Empty");         // below a group box: found all the same
    auto* first = Tagged<QLabel>(&form, 10001, "design");               // tag 10001 shows caption 1
    auto* boundary = Tagged<QLabel>(&form, 10000, "keeps its text");    // 10000 is not a caption tag
    auto* untagged = new QLabel("untagged", &form);
    auto* missing = Tagged<QLabel>(&form, 10901, "design kept");        // no text in Greek or English
    auto* edit = Tagged<QLineEdit>(&form, 10001, "typed text");          // has no caption
    auto* textTag = Tagged<QLabel>(&form, 10000, "by text tag");
    textTag->setProperty(TagProperty, QStringLiteral("10033"));
    auto* menu = new QMenu("&Game", &form);
    menu->setProperty(TagProperty, 10002);
    auto* action = new QAction("&New game", &form);                      // owned by the form, shown in the menu
    action->setProperty(TagProperty, 10001);
    menu->addAction(action);
    auto* level = new QAction("from CAPTION", &form);                    // a run-time menu item
    level->setProperty(TagProperty, 10000 + 121);

    md.SetField("LANGUAGE_ID", 3);
    md.LocalizeComponent(&form);
    EXPECT_EQ(form.windowTitle(), md.GetCaption(55));
    EXPECT_EQ(label->text(), "Μαύρα:");
    EXPECT_EQ(button->text(), "Άκυρο");
    EXPECT_EQ(group->title(), md.GetCaption(57));
    EXPECT_EQ(radio->text(), "Κενό");
    EXPECT_EQ(first->text(), "&Νέο παιχνίδι");
    EXPECT_EQ(boundary->text(), "keeps its text");
    EXPECT_EQ(untagged->text(), "untagged");
    EXPECT_EQ(missing->text(), "design kept");
    EXPECT_EQ(edit->text(), "typed text");
    EXPECT_EQ(textTag->text(), "Χρόνος");
    EXPECT_EQ(menu->title(), "&Παιχνίδι");
    EXPECT_EQ(menu->menuAction()->text(), "&Παιχνίδι");
    EXPECT_EQ(action->text(), "&Νέο παιχνίδι");
    EXPECT_EQ(level->text(), md.GetCaption(121));

    // Another language later replaces the texts again.
    md.SetField("LANGUAGE_ID", 2);
    md.LocalizeComponent(&form);
    EXPECT_EQ(label->text(), "Schwarz:");
    EXPECT_EQ(menu->title(), "&Spiel");
    EXPECT_EQ(missing->text(), "Nur Deutsch");
    EXPECT_EQ(boundary->text(), "keeps its text");
}

// Every caption the program shows is in the built database in all three
// languages: English as the windows' design texts, German and Greek
// translated (Greek in Greek script).
TEST(ShippedCaptions, EveryIdInEveryLanguage)
{
    TDataDir data;
    std::set<int> ids;
    for (const auto& c : ProgramCaptions) ids.insert(c.Id);
    {
        TMainData md;
        for (int row = 0; row < md.qrySearchDefinitions.RowCount(); ++row)
            ids.insert(md.qrySearchDefinitions.Value(row, "CAPTION_ID").toInt());
        for (int row = 0; row < md.qryBookRandomness.RowCount(); ++row)
            ids.insert(md.qryBookRandomness.Value(row, "CAPTION_ID").toInt());
        for (int row = 0; row < md.qryHashOptions.RowCount(); ++row)
            ids.insert(md.qryHashOptions.Value(row, "CAPTION_ID").toInt());
    }
    for (int id : ids) {
        QString text[4];
        for (int language = 1; language <= 3; ++language) {
            const auto rows = data.Rows("Languages.qdb", "SELECT CAPTION FROM LANGUAGE_CAPTIONS WHERE ID = " +
                                                             std::to_string(id) + " AND LANGUAGE_ID = " + std::to_string(language));
            ASSERT_EQ(rows.size(), 1u) << "caption " << id << ", language " << language;
            text[language] = QString::fromStdString(rows[0][0]);
            EXPECT_FALSE(text[language].trimmed().isEmpty()) << id;
            EXPECT_LE(text[language].size(), 50) << id;
        }
        EXPECT_NE(text[2], text[1]) << "caption " << id << " is not translated into German";
        const bool greekScript = std::any_of(text[3].begin(), text[3].end(), [](QChar ch) {
            return ch.unicode() >= 0x0370 && ch.unicode() <= 0x03FF;
        });
        EXPECT_TRUE(greekScript) << "caption " << id << " is not in Greek: " << text[3].toStdString();
    }
    for (const auto& c : ProgramCaptions) {
        if (!c.DesignText) continue;
        EXPECT_EQ(data.Value("Languages.qdb", "SELECT CAPTION FROM LANGUAGE_CAPTIONS WHERE LANGUAGE_ID = 1 AND ID = " +
                                                      std::to_string(c.Id)),
                  c.DesignText);
    }
}

// A caption longer than the table allows counts as missing, whatever its
// size, and the start names each once; 50 characters are still a caption,
// counted as characters, not bytes.
TEST_F(Captions, CaptionsLongerThanTheTableAllowsCountAsMissing)
{
    const std::string fifty(50, 'x'), fiftyGreek = [] {
        std::string s;
        for (int i = 0; i < 50; ++i) s += "Ω";
        return s;
    }();
    const struct {
        int Id, Language;
        std::string Sql; // the new CAPTION
        std::string Shown;
    } cases[] = {
        {35, 1, "'" + fifty + "y'", ""},                    // 51 in English: nothing, the window keeps its own
        {36, 2, "hex(zeroblob(524288))", "White:"},         // a megabyte in German: the English text
        {62, 2, "'" + fiftyGreek + "Ω'", "Welcome to Kelvaris"}, // 51 characters in 102 bytes
        {63, 3, "'" + fiftyGreek + "'", fiftyGreek},        // 50 in 100 bytes: a caption
        {900, 1, "'" + fifty + "'", fifty},
    };
    for (const auto& c : cases)
        Data.Exec("Languages.qdb", "UPDATE LANGUAGE_CAPTIONS SET CAPTION = " + c.Sql + " WHERE ID = " +
                                       std::to_string(c.Id) + " AND LANGUAGE_ID = " + std::to_string(c.Language));
    TMainData md;
    for (const auto& c : cases)
        EXPECT_EQ(md.GetCaption(c.Id, c.Language).toStdString(), c.Shown) << c.Id << " in " << c.Language;
    EXPECT_EQ(md.LongCaptionsNotice(), "Languages.qdb holds 3 captions longer than 50 characters (35 in language 1; "
                                       "36, 62 in language 2); the program shows the English text or its own in "
                                       "their place.");

    // A label given such a caption keeps its design text.
    QLabel black("Black:");
    black.setProperty(TagProperty, CaptionTagBase + 35);
    md.LocalizeComponent(&black);
    EXPECT_EQ(black.text(), "Black:");

    // Many are named by their first few.
    Data.Exec("Languages.qdb", "UPDATE LANGUAGE_CAPTIONS SET CAPTION = '" + fifty + "yz' WHERE LANGUAGE_ID = 3");
    const QString many = md.LongCaptionsNotice();
    const int greek = std::stoi(Data.Value("Languages.qdb", "SELECT count(*) FROM LANGUAGE_CAPTIONS WHERE LANGUAGE_ID = 3"));
    EXPECT_TRUE(many.startsWith(QString("Languages.qdb holds %1 captions").arg(greek + 3))) << many.toStdString();
    EXPECT_TRUE(many.contains(QString(" and %1 more)").arg(greek + 3 - 12))) << many.toStdString();
    EXPECT_LT(many.size(), 400);

    Data.Exec("Languages.qdb", "UPDATE LANGUAGE_CAPTIONS SET CAPTION = 'x' WHERE LANGUAGE_ID = 3 OR ID IN (35, 36)");
    EXPECT_EQ(md.LongCaptionsNotice(), "Languages.qdb holds a caption longer than 50 characters (62 in language 2); "
                                       "the program shows the English text or its own in its place.");
}
