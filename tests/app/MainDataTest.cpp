// The settings data module on copies of the built databases.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "GlobalModule_U.h"
#include "MainData_U.h"
#include "PipeRescue.h"
#include "StartUp.h"
#include "TestData.h"
#include "../engine/WriteSafety.h"

using namespace kelvaris;
using kelvaris::test::TDataDir;

namespace {

// What the settings row's lookup and calculated fields must show, read by
// joining the tables directly.
struct TExpected {
    std::string EngineName, EngineFile, EngineBoard, FixedLevel, MiddleDepth, SolveDepth, TimeToUse, Bigness, Stones, BookName;
};

TExpected Expect(const TDataDir& data)
{
    const auto r = data.Rows("Kelvaris.qdb",
                             "SELECT E.NAME, E.FILENAME, E.BOARD_TYPE, S.USE_FIXED_DEPTH, S.MIDDLE_DEPTH, S.SOLVE_DEPTH, "
                             "S.TIME_TO_USE, H.BIGNESS, R.STONES, "
                             "  (SELECT BOOK_NAME FROM ENGINE_BOOKS B WHERE B.ENGINE_ID = U.ENGINE_ID AND B.SEARCH_ID = U.SEARCH_ID) "
                             "FROM USER_OPTIONS U JOIN ENGINES E ON E.ID = U.ENGINE_ID "
                             "JOIN SEARCH_DEFINITIONS S ON S.ID = U.SEARCH_ID JOIN HASH_OPTIONS H ON H.ID = U.HASH_ID "
                             "JOIN BOOK_RANDOMNESS R ON R.ID = U.BOOK_RANDOMNESS_ID ORDER BY U.ID LIMIT 1");
    EXPECT_EQ(r.size(), 1u);
    const auto& v = r.at(0);
    return {v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9] == "<null>" ? "" : v[9]};
}

void ExpectFields(const TMainData& md, const TExpected& e)
{
    EXPECT_EQ(md.FieldText("ENGINE_NAME").toStdString(), e.EngineName);
    EXPECT_EQ(md.FieldText("ENGINE_FILENAME").toStdString(), e.EngineFile);
    EXPECT_EQ(std::to_string(md.FieldInt("ENGINE_BOARD")), e.EngineBoard);
    EXPECT_EQ(std::to_string(md.FieldInt("USE_FIXED_LEVEL")), e.FixedLevel);
    EXPECT_EQ(std::to_string(md.FieldInt("MIDDLE_GAME_DEPTH")), e.MiddleDepth);
    EXPECT_EQ(std::to_string(md.FieldInt("SOLVE_DEPTH")), e.SolveDepth);
    EXPECT_EQ(std::to_string(md.FieldInt("TIME_TO_USE")), e.TimeToUse);
    EXPECT_DOUBLE_EQ(md.FieldDouble("HASH_BIGNESS"), std::stod(e.Bigness));
    EXPECT_EQ(std::to_string(md.FieldInt("BOOK_RANDOM_STONES")), e.Stones);
    EXPECT_EQ(md.FieldText("BOOK_NAME").toStdString(), e.BookName);
}

} // namespace

TEST(MainData, ReadsTheShippedSettingsRow)
{
    TDataDir data;
    TMainData md;
    EXPECT_EQ(MainData, &md);
    // The connections are the ones every query names.
    for (const QString& name : {TMainData::KelvarisDB, TMainData::LanguageDB, TMainData::SkinsDB})
        EXPECT_TRUE(QSqlDatabase::contains(name)) << name.toStdString();

    EXPECT_EQ(md.FieldInt("ID"), 1);
    EXPECT_EQ(md.FieldInt("LANGUAGE_ID"), 1);
    EXPECT_EQ(md.FieldInt("ENGINE_ID"), 2);
    EXPECT_EQ(md.FieldText("ENGINE_NAME"), "MORVIK");
    EXPECT_EQ(md.FieldInt("ENGINE_BOARD"), 8);
    ExpectFields(md, Expect(data));
    EXPECT_FALSE(md.FieldText("BOOK_NAME").isEmpty());
    EXPECT_THROW(md.Field("NO_SUCH_FIELD"), std::runtime_error);

    // The four game kinds sit at the ids the game-kind commands write.
    ASSERT_EQ(md.qryEngines.RowCount(), 4);
    const char* keys[] = {"TALSEN", "MORVIK", "BRENK_10x10", "BRENK_OCTAGON"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(md.qryEngines.Value(i, "ID").toInt(), i + 1);
        EXPECT_EQ(md.qryEngines.Value(i, "NAME").toString().toStdString(), keys[i]);
    }
}

TEST(MainData, WritesMoveTheLookupsAtOnceAndPersist)
{
    TDataDir data;
    auto md = std::make_unique<TMainData>();
    for (int engine = 1; engine <= md->qryEngines.RowCount(); ++engine)
        for (int row = 0; row < md->qrySearchDefinitions.RowCount(); ++row) {
            const int search = md->qrySearchDefinitions.Value(row, "ID").toInt();
            SCOPED_TRACE("engine " + std::to_string(engine) + ", level " + std::to_string(search));
            md->SetField("ENGINE_ID", engine);
            md->SetField("SEARCH_ID", search);
            ExpectFields(*md, Expect(data)); // the joins read what was written to the file
        }
    md->SetField("ENGINE_ID", 4);
    md->SetField("SEARCH_ID", 2);
    md->SetField("HASH_ID", 1);
    md->SetField("BOOK_RANDOMNESS_ID", 1);
    md->SetField("LANGUAGE_ID", 3);
    md->SetField("FORM_LEFT", -120); // left of the primary screen
    const TExpected written = Expect(data);
    EXPECT_EQ(written.EngineName, "BRENK_OCTAGON");
    EXPECT_EQ(written.Bigness, "16.0");
    EXPECT_EQ(written.Stones, "0");
    md.reset();

    TMainData again;
    EXPECT_EQ(again.FieldInt("ENGINE_ID"), 4);
    EXPECT_EQ(again.FieldInt("LANGUAGE_ID"), 3);
    EXPECT_EQ(again.FieldInt("FORM_LEFT"), -120);
    ExpectFields(again, written);
}

TEST(MainData, OnlyTheSettingsRowIsEverWritten)
{
    TDataDir data;
    // A second row, which the program must neither read nor touch.
    data.Exec("Kelvaris.qdb", "INSERT INTO USER_OPTIONS SELECT 9, 3, 3, 2, 0, 2, 0, 1, 3, 0, 1, 9, 11, 12, 13, 14, 1, 0 "
                              "FROM USER_OPTIONS WHERE ID = 1");
    const std::string lists = data.Dump("Kelvaris.qdb", {"USER_OPTIONS"});
    const std::string whole = data.Dump("Kelvaris.qdb");
    QFile languages(data.File("Languages.qdb")), skins(data.File("Skins.qdb"));
    ASSERT_TRUE(languages.open(QIODevice::ReadOnly) && skins.open(QIODevice::ReadOnly));
    const QByteArray languagesBytes = languages.readAll(), skinsBytes = skins.readAll();
    languages.close();
    skins.close();
    const auto row9 = data.Rows("Kelvaris.qdb", "SELECT * FROM USER_OPTIONS WHERE ID = 9");

    {
        TMainData md;
        EXPECT_EQ(md.FieldInt("ID"), 1);
        EXPECT_EQ(md.FieldInt("LANGUAGE_ID"), 1);
        const char* columns[] = {"LANGUAGE_ID", "ENGINE_ID", "START_AS_BLACK", "USE_BOOK", "HASH_ID", "ANIMATION",
                                 "ANALYSE_MODE", "BOOK_RANDOMNESS_ID", "SHADOWS", "SEARCH_ID", "FORM_LEFT", "FORM_TOP",
                                 "FORM_WIDTH", "FORM_HEIGHT", "FORM_MAXIMIZED", "GAME_INFO_SHOWN"};
        for (const char* c : columns) md.SetField(c, 1);
        md.GetCaption(1);
        md.SearchSkin(1);
        md.SearchAnimation(1);

        // Refused writes leave the row as it was.
        const auto before = data.Rows("Kelvaris.qdb", "SELECT * FROM USER_OPTIONS WHERE ID = 1");
        const struct {
            const char* Column;
            int Value;
        } refused[] = {{"ID", 5},          {"ENGINE_NAME", 1}, {"BOOK_NAME", 1},           {"NO_SUCH", 1},
                       {"ENGINE_ID", 5},   {"SEARCH_ID", 0},   {"HASH_ID", 99},            {"BOOK_RANDOMNESS_ID", -1},
                       {"SKIN_ID", 9999},  {"FORM_LEFT", 40000}, {"FORM_TOP", -40000},     {"LANGUAGE_ID", -1},
                       {"LANGUAGE_ID", 70000}};
        for (const auto& r : refused)
            EXPECT_THROW(md.SetField(r.Column, r.Value), std::runtime_error) << r.Column << " := " << r.Value;
        EXPECT_EQ(data.Rows("Kelvaris.qdb", "SELECT * FROM USER_OPTIONS WHERE ID = 1"), before);
        EXPECT_EQ(md.FieldInt("ENGINE_ID"), 1);

        // The language and skin databases are open read only.
        for (const QString& connection : {TMainData::LanguageDB, TMainData::SkinsDB}) {
            QSqlQuery q(QSqlDatabase::database(connection, false));
            EXPECT_FALSE(q.exec("CREATE TABLE INTRUDER (X INTEGER)")) << connection.toStdString();
        }
    }
    EXPECT_EQ(data.Dump("Kelvaris.qdb", {"USER_OPTIONS"}), lists);
    EXPECT_EQ(data.Rows("Kelvaris.qdb", "SELECT * FROM USER_OPTIONS WHERE ID = 9"), row9);
    EXPECT_NE(data.Dump("Kelvaris.qdb"), whole); // the settings row did change
    ASSERT_TRUE(languages.open(QIODevice::ReadOnly) && skins.open(QIODevice::ReadOnly));
    EXPECT_EQ(languages.readAll(), languagesBytes);
    EXPECT_EQ(skins.readAll(), skinsBytes);
}

namespace {

// SQLite's file change counter: one more for each committed write transaction.
quint32 ChangeCounter(const TDataDir& data)
{
    QFile f(data.File("Kelvaris.qdb"));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    const QByteArray h = f.read(28);
    if (h.size() < 28) return 0;
    return (quint32(quint8(h[24])) << 24) | (quint32(quint8(h[25])) << 16) | (quint32(quint8(h[26])) << 8) |
           quint32(quint8(h[27]));
}

} // namespace

// The window's state at exit: every disk wait of a commit delays the end of
// the process, so the fields go in one transaction, and all or none.
TEST(MainData, SeveralFieldsAreWrittenInOneCommitAllOrNone)
{
    TDataDir data;
    TMainData md;
    const quint32 start = ChangeCounter(data);
    md.SetFields({{"FORM_LEFT", 11}, {"FORM_TOP", 22}, {"FORM_WIDTH", 333}, {"FORM_HEIGHT", 444},
                  {"FORM_MAXIMIZED", 0}, {"ENGINE_ID", 3}});
    EXPECT_EQ(ChangeCounter(data), start + 1);
    EXPECT_EQ(data.Value("Kelvaris.qdb", "SELECT FORM_LEFT || ',' || FORM_TOP || ',' || FORM_WIDTH || ',' || "
                                         "FORM_HEIGHT || ',' || ENGINE_ID FROM USER_OPTIONS WHERE ID = 1"),
              "11,22,333,444,3");
    EXPECT_EQ(md.FieldText("ENGINE_NAME"), "BRENK_10x10"); // the lookups follow

    const auto before = data.Rows("Kelvaris.qdb", "SELECT * FROM USER_OPTIONS WHERE ID = 1");
    const std::vector<std::vector<std::pair<QString, int>>> refused = {
        {{"FORM_LEFT", 5}, {"HASH_ID", 99}},
        {{"FORM_TOP", 6}, {"NO_SUCH", 1}},
        {{"FORM_WIDTH", 7}, {"FORM_HEIGHT", 40000}},
    };
    for (const auto& fields : refused) EXPECT_THROW(md.SetFields(fields), std::runtime_error);
    EXPECT_EQ(data.Rows("Kelvaris.qdb", "SELECT * FROM USER_OPTIONS WHERE ID = 1"), before);
    EXPECT_EQ(md.FieldInt("FORM_LEFT"), 11);

    // A row gone under the program: the transaction is rolled back, and the
    // connection writes again afterwards.
    data.Exec("Kelvaris.qdb", "UPDATE USER_OPTIONS SET ID = 2 WHERE ID = 1");
    EXPECT_THROW(md.SetFields({{"FORM_LEFT", 1}, {"FORM_TOP", 2}}), std::runtime_error);
    data.Exec("Kelvaris.qdb", "UPDATE USER_OPTIONS SET ID = 1 WHERE ID = 2");
    md.SetFields({{"FORM_LEFT", 1}, {"FORM_TOP", 2}});
    EXPECT_EQ(data.Value("Kelvaris.qdb", "SELECT FORM_LEFT || ',' || FORM_TOP FROM USER_OPTIONS WHERE ID = 1"), "1,2");
}

TEST(MainData, TheFirstSettingsRowByIdIsTheOne)
{
    TDataDir data;
    data.Exec("Kelvaris.qdb", "UPDATE USER_OPTIONS SET ID = 20 WHERE ID = 1;"
                              "INSERT INTO USER_OPTIONS SELECT 30, 2, 1, 0, 1, 5, 1, 0, 1, 1, 1, 3, 0, 0, 0, 0, 0, 1 "
                              "FROM USER_OPTIONS;"
                              "INSERT INTO USER_OPTIONS SELECT 7, 3, 3, 2, 1, 4, 1, 0, 1, 1, 1, 5, 0, 0, 0, 0, 0, 1 "
                              "FROM USER_OPTIONS WHERE ID = 20;");
    TMainData md;
    EXPECT_EQ(md.FieldInt("ID"), 7);
    EXPECT_EQ(md.FieldInt("LANGUAGE_ID"), 3);
    EXPECT_EQ(md.FieldText("ENGINE_NAME"), "BRENK_10x10");
    md.SetField("ENGINE_ID", 1);
    EXPECT_EQ(data.Value("Kelvaris.qdb", "SELECT ENGINE_ID FROM USER_OPTIONS WHERE ID = 7"), "1");
    EXPECT_EQ(data.Value("Kelvaris.qdb", "SELECT ENGINE_ID FROM USER_OPTIONS WHERE ID = 20"), "2");
    EXPECT_EQ(data.Value("Kelvaris.qdb", "SELECT ENGINE_ID FROM USER_OPTIONS WHERE ID = 30"), "1");
}

TEST(MainData, BookNameIsWholeOrEmpty)
{
    TDataDir data;
    const std::string longName = "Morvik_Opening_Book_Learned_At_Depth_14"; // 39 characters
    data.Exec("Kelvaris.qdb", "UPDATE ENGINE_BOOKS SET BOOK_NAME = '" + longName + "' WHERE ENGINE_ID = 2 AND SEARCH_ID = 4;"
                              "UPDATE ENGINE_BOOKS SET BOOK_NAME = '" + longName + "_Twin' WHERE ENGINE_ID = 2 AND SEARCH_ID = 5;"
                              "DELETE FROM ENGINE_BOOKS WHERE ENGINE_ID = 3 AND SEARCH_ID = 4;"
                              "UPDATE USER_OPTIONS SET ENGINE_ID = 2, SEARCH_ID = 4;");
    TMainData md;
    EXPECT_EQ(md.FieldText("BOOK_NAME").toStdString(), longName);
    md.SetField("SEARCH_ID", 5);
    EXPECT_EQ(md.FieldText("BOOK_NAME").toStdString(), longName + "_Twin");
    md.SetField("ENGINE_ID", 3);
    md.SetField("SEARCH_ID", 4);
    EXPECT_EQ(md.FieldText("BOOK_NAME"), "");
    EXPECT_EQ(md.FieldText("ENGINE_NAME"), "BRENK_10x10"); // the lookups still follow
}

// Whatever is wrong with the data, the program stops at start-up with one
// message that says what, and leaves nothing open or created behind it.
TEST(MainData, UnusableDataGivesOneClearError)
{
    const struct {
        const char* Damage;
        const char* File; // nullptr: delete File2 instead of running SQL
        std::string Sql;
        const char* Missing;
        const char* Message;
    } cases[] = {
        {"no settings database", nullptr, "", "Kelvaris.qdb", "The database \"Kelvaris.qdb\" is missing from"},
        {"no language database", nullptr, "", "Languages.qdb", "The database \"Languages.qdb\" is missing from"},
        {"no skin database", nullptr, "", "Skins.qdb", "The database \"Skins.qdb\" is missing from"},
        {"missing table", "Kelvaris.qdb", "DROP TABLE ENGINE_BOOKS", nullptr, "table ENGINE_BOOKS is missing"},
        {"missing column", "Kelvaris.qdb", "ALTER TABLE SEARCH_DEFINITIONS DROP COLUMN TIME_TO_USE", nullptr,
         "column SEARCH_DEFINITIONS.TIME_TO_USE is missing"},
        {"missing settings column", "Kelvaris.qdb", "ALTER TABLE USER_OPTIONS DROP COLUMN GAME_INFO_SHOWN", nullptr,
         "column USER_OPTIONS.GAME_INFO_SHOWN is missing"},
        {"missing caption column", "Languages.qdb", "ALTER TABLE LANGUAGE_CAPTIONS DROP COLUMN CAPTION", nullptr,
         "column LANGUAGE_CAPTIONS.CAPTION is missing"},
        {"missing skin table", "Skins.qdb", "DROP TABLE ANIMATIONS", nullptr, "table ANIMATIONS is missing"},
        {"no settings row", "Kelvaris.qdb", "DELETE FROM USER_OPTIONS", nullptr, "has no settings row"},
        {"huge hash table", "Kelvaris.qdb", "UPDATE HASH_OPTIONS SET BIGNESS = 40 WHERE ID = 9", nullptr,
         "asks for 2^40 hash entries; the program allows 2^10 to 2^28"},
        {"tiny hash table", "Kelvaris.qdb", "UPDATE HASH_OPTIONS SET BIGNESS = 9.5 WHERE ID = 1", nullptr, "2^9.5"},
        {"hash size not a number", "Kelvaris.qdb", "UPDATE HASH_OPTIONS SET BIGNESS = 'big' WHERE ID = 1", nullptr,
         "HASH_OPTIONS row 1"},
        {"no game kind at all", "Kelvaris.qdb", "DELETE FROM ENGINE_BOOKS; DELETE FROM ENGINES", nullptr,
         "Kelvaris.qdb: ENGINES is empty"},
        {"unknown board kind", "Kelvaris.qdb", "UPDATE ENGINES SET BOARD_TYPE = 12 WHERE ID = 3", nullptr,
         "board kind 12"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Damage);
        TDataDir data;
        if (c.File) data.Exec(c.File, c.Sql);
        else ASSERT_TRUE(QFile::remove(data.File(c.Missing)));
        try {
            CreateDataModules(*QCoreApplication::instance());
            ADD_FAILURE() << "opened";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(c.Message), std::string::npos) << e.what();
        }
        EXPECT_EQ(MainData, nullptr);
        EXPECT_EQ(GlobalModule, nullptr);
        EXPECT_TRUE(QCoreApplication::instance()->findChildren<TMainData*>().isEmpty());
        EXPECT_TRUE(QSqlDatabase::connectionNames().isEmpty());
        if (c.Missing) {
            EXPECT_FALSE(QFile::exists(data.File(c.Missing))) << "created";
        }
    }

    // With the data whole again the same start-up goes through.
    TDataDir data;
    CreateDataModules(*QCoreApplication::instance());
    ASSERT_NE(MainData, nullptr);
    ASSERT_NE(GlobalModule, nullptr);
    delete GlobalModule;
    delete MainData;
    EXPECT_TRUE(QSqlDatabase::connectionNames().isEmpty());
}

namespace {

// The three databases' bytes, read without SQLite (which would wait on a
// pipe beside them as the program did).
std::vector<QByteArray> DatabaseBytes(const TDataDir& data)
{
    std::vector<QByteArray> bytes;
    for (const char* file : {"Kelvaris.qdb", "Languages.qdb", "Skins.qdb"}) {
        // Nor on one in a database's place.
        const QFileInfo info(data.File(file));
        QFile f(data.File(file));
        bytes.push_back(info.isFile() && !info.isSymLink() && f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray());
    }
    return bytes;
}

// What stands at a name, as lstat sees it, and where a link leads.
std::string Standing(const QString& path)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0) return "nothing";
    if (S_ISLNK(st.st_mode)) return "link to " + QFileInfo(path).symLinkTarget().toStdString();
    return S_ISFIFO(st.st_mode) ? "pipe" : S_ISDIR(st.st_mode) ? "directory" : S_ISREG(st.st_mode) ? "file" : "other";
}

bool MakePipe(const QString& path) { return mkfifo(QFile::encodeName(path).constData(), 0600) == 0; }

// Things that are no database file, made at a name; There is how the
// message names each.
const struct TObstacle {
    const char* Case;
    std::function<bool(const QString& path)> Make;
    const char* There;
    // A link to a file at the database's own name is how a user keeps a
    // database elsewhere; beside it SQLite would refuse to follow it.
    bool AtTheDatabase;
} Obstacles[] = {
    {"directory", [](const QString& path) { return QDir().mkdir(path); }, "a directory", true},
    {"named pipe", MakePipe, "a named pipe", true},
    {"link that leads nowhere", [](const QString& path) { return QFile::link("gone.qdb", path); },
     "a link to gone.qdb, which does not exist", true},
    {"link to a file", [](const QString& path) { return QFile::link("spare", path); }, "a link to spare", false},
};

// The names SQLite keeps beside a database, and how the messages call them.
const struct TJournalName {
    const char* Suffix;
    const char* What;
} JournalNames[] = {{"-journal", "journal"}, {"-wal", "write-ahead log"}};

} // namespace

// Something else in a database file's place, or at a name SQLite keeps
// beside it (the journal SQLite looks for at every read, the write-ahead log
// it opens wherever one stands), is named for what it is, neither called
// missing nor waited on, and left as it was; nothing is written.
TEST(MainData, WhatStandsInPlaceOfADatabaseOrBesideItIsNamed)
{
    for (const TObstacle& c : Obstacles) {
        for (const char* suffix : {"", "-journal", "-wal"}) {
            if (!*suffix && !c.AtTheDatabase) continue;
            for (const char* file : {"Kelvaris.qdb", "Languages.qdb", "Skins.qdb"}) {
                SCOPED_TRACE(std::string(c.Case) + " as " + file + suffix);
                TDataDir data;
                {
                    QFile spare(data.File("spare"));
                    ASSERT_TRUE(spare.open(QIODevice::WriteOnly) && spare.write("spare") == 5);
                }
                const QString path = data.File(QString(file) + suffix);
                if (!*suffix) {
                    ASSERT_TRUE(QFile::remove(path));
                }
                const std::vector<QByteArray> before = DatabaseBytes(data);
                ASSERT_TRUE(c.Make(path));
                const std::string standing = Standing(path);
                kelvaris::test::TPipeRescue rescue({path});
                try {
                    CreateDataModules(*QCoreApplication::instance());
                    ADD_FAILURE() << "opened";
                    delete GlobalModule;
                    delete MainData;
                } catch (const std::runtime_error& e) {
                    QString expected = QString("The database \"%1\" in %2 is %3, not a database file")
                                           .arg(file, data.Path(), c.There);
                    for (const TJournalName& j : JournalNames)
                        if (QLatin1String(suffix) == QLatin1String(j.Suffix))
                            expected = QString("The %1 \"%2\" of the database \"%3\" in %4 is %5, not a file")
                                           .arg(j.What, QString(file) + suffix, file, data.Path(), c.There);
                    EXPECT_EQ(e.what(), expected.toStdString());
                }
                EXPECT_FALSE(rescue.End()) << "waited on the pipe";
                EXPECT_EQ(MainData, nullptr);
                EXPECT_TRUE(QSqlDatabase::connectionNames().isEmpty());
                EXPECT_EQ(Standing(path), standing);
                EXPECT_TRUE(DatabaseBytes(data) == before) << "written";
                QFile spare(data.File("spare"));
                EXPECT_TRUE(spare.open(QIODevice::ReadOnly) && spare.readAll() == "spare");
            }
        }
    }
}

// A database kept elsewhere through a link at its name has its journals
// beside the file the link leads to, where SQLite looks for them; the
// message gives their whole path. Beside the link SQLite never looks.
TEST(MainData, JournalsOfALinkedDatabaseAreBesideItsFile)
{
    TDataDir data;
    ASSERT_TRUE(QDir(data.Path()).mkdir("kept"));
    ASSERT_TRUE(QFile::rename(data.File("Kelvaris.qdb"), data.File("kept/settings.qdb")));
    const QString kept = QFileInfo(data.File("kept/settings.qdb")).canonicalFilePath();
    ASSERT_TRUE(QFile::link(kept, data.File("Kelvaris.qdb")));
    ASSERT_TRUE(MakePipe(data.File("Kelvaris.qdb-journal")));
    {
        kelvaris::test::TPipeRescue rescue({data.File("Kelvaris.qdb-journal")});
        EXPECT_NO_THROW({ TMainData md; });
        EXPECT_FALSE(rescue.End()) << "waited on the pipe";
    }
    ASSERT_TRUE(MakePipe(kept + "-journal"));
    kelvaris::test::TPipeRescue rescue({kept + "-journal"});
    try {
        TMainData md;
        ADD_FAILURE() << "opened";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(e.what(), QString("The journal \"%1-journal\" of the database \"Kelvaris.qdb\" in %2 is a named "
                                    "pipe, not a file")
                                .arg(kept, data.Path())
                                .toStdString());
    }
    EXPECT_FALSE(rescue.End()) << "waited on the pipe";
}

// The shared-memory index counts only where SQLite opens it, with a
// write-ahead log: in a database whose header asks for one, or beside a log
// file. Once what stood there is gone the same start goes through.
TEST(MainData, SharedMemoryIndexCountsWhereALogIsUsed)
{
    const struct {
        const char* Case;
        std::string Sql;
        bool LogFile;
        bool Refused;
    } modes[] = {
        {"rollback journal", "", false, false},
        {"header asks for a log", "PRAGMA journal_mode = WAL", false, true},
        {"a log file stands there", "", true, true},
    };
    for (const auto& m : modes) {
        for (const TObstacle& c : Obstacles) {
            SCOPED_TRACE(std::string(c.Case) + " at the index, " + m.Case);
            TDataDir data;
            if (!m.Sql.empty()) data.Exec("Kelvaris.qdb", m.Sql);
            if (m.LogFile) {
                QFile log(data.File("Kelvaris.qdb-wal"));
                ASSERT_TRUE(log.open(QIODevice::WriteOnly));
            }
            {
                QFile spare(data.File("spare"));
                ASSERT_TRUE(spare.open(QIODevice::WriteOnly) && spare.write("spare") == 5);
            }
            const QString path = data.File("Kelvaris.qdb-shm");
            ASSERT_TRUE(c.Make(path));
            const std::vector<QByteArray> before = DatabaseBytes(data);
            kelvaris::test::TPipeRescue rescue({path});
            try {
                TMainData md;
                EXPECT_FALSE(m.Refused) << "opened";
            } catch (const std::runtime_error& e) {
                EXPECT_TRUE(m.Refused) << e.what();
                EXPECT_EQ(e.what(), QString("The shared-memory index \"Kelvaris.qdb-shm\" of the database "
                                            "\"Kelvaris.qdb\" in %1 is %2, not a file")
                                        .arg(data.Path(), c.There)
                                        .toStdString());
                EXPECT_TRUE(DatabaseBytes(data) == before) << "written";
            }
            EXPECT_FALSE(rescue.End()) << "waited on the pipe";
            if (!m.Refused) continue;
            ASSERT_TRUE(QFileInfo(path).isDir() && !QFileInfo(path).isSymLink() ? QDir().rmdir(path)
                                                                                  : QFile::remove(path));
            TMainData md;
            md.SetField("USE_BOOK", 1 - md.FieldInt("USE_BOOK"));
        }
    }
}

namespace {

// Kelvaris.qdb as a crash in the middle of sql would leave it: some changed
// pages already in the file, and the journal that undoes them beside it.
void MakeCrashImage(const TDataDir& data, const std::string& sql)
{
    QTemporaryDir scratch;
    const QString work = QDir(scratch.path()).filePath("work.qdb");
    ASSERT_TRUE(QFile::copy(data.File("Kelvaris.qdb"), work));
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(work.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    // A cache of one page spills the changed pages into the file before any commit.
    const std::string transaction = "PRAGMA cache_size = 1; PRAGMA cache_spill = 1; BEGIN; " + sql;
    EXPECT_EQ(sqlite3_exec(db, transaction.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    EXPECT_TRUE(QFile::remove(data.File("Kelvaris.qdb")));
    EXPECT_TRUE(QFile::copy(work, data.File("Kelvaris.qdb")));
    EXPECT_TRUE(QFile::copy(work + "-journal", data.File("Kelvaris.qdb-journal")));
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

} // namespace

// A journal left as a regular file is SQLite's own: a hot one is rolled
// back at the start, and the settings are as they were before the crash.
TEST(MainData, LeftoverJournalFileIsRolledBack)
{
    TDataDir data;
    const std::string before = data.Dump("Kelvaris.qdb");
    QFile original(data.File("Kelvaris.qdb"));
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    const QByteArray bytes = original.readAll();
    original.close();
    MakeCrashImage(data, "UPDATE USER_OPTIONS SET USE_BOOK = 1 - USE_BOOK, LANGUAGE_ID = 3; "
                         "UPDATE ENGINES SET NAME = 'X' || NAME; UPDATE SEARCH_DEFINITIONS SET TIME_TO_USE = 1; "
                         "UPDATE HASH_OPTIONS SET NAME = 'X' || NAME");
    ASSERT_EQ(Standing(data.File("Kelvaris.qdb-journal")), "file");
    ASSERT_NE(DatabaseBytes(data)[0], bytes) << "no page reached the file: no crash to roll back";
    {
        TMainData md;
        EXPECT_EQ(md.FieldInt("LANGUAGE_ID"), 1);
    }
    EXPECT_EQ(Standing(data.File("Kelvaris.qdb-journal")), "nothing");
    EXPECT_EQ(data.Dump("Kelvaris.qdb"), before);
}

// A link made at the journal's name between the check and SQLite's open is
// still never followed: SQLite opens its journals with O_NOFOLLOW, so the
// write fails with its own message and the file the link leads to stays as
// it was.
TEST(MainData, SQLiteNeverFollowsALinkAtTheJournal)
{
    TDataDir data;
    QFile spare(data.File("spare"));
    ASSERT_TRUE(spare.open(QIODevice::WriteOnly) && spare.write("spare") == 5);
    spare.close();
    for (const char* target : {"spare", "gone"}) {
        SCOPED_TRACE(target);
        ASSERT_TRUE(QFile::link(target, data.File("Kelvaris.qdb-journal")));
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open_v2(data.File("Kelvaris.qdb").toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr),
                  SQLITE_OK);
        EXPECT_NE(sqlite3_exec(db, "UPDATE USER_OPTIONS SET USE_BOOK = 1 - USE_BOOK", nullptr, nullptr, nullptr),
                  SQLITE_OK);
        EXPECT_EQ(sqlite3_errcode(db), SQLITE_CANTOPEN) << sqlite3_errmsg(db);
        sqlite3_close(db);
        ASSERT_TRUE(spare.open(QIODevice::ReadOnly));
        EXPECT_EQ(spare.readAll(), "spare");
        spare.close();
        EXPECT_FALSE(QFile::exists(data.File("gone")));
        ASSERT_TRUE(QFile::remove(data.File("Kelvaris.qdb-journal")));
    }
}

// What appears beside a database while the program runs is found before
// the next statement on it: the write or the read gives the message at once
// and changes nothing, and goes through again once it is gone.
TEST(MainData, WhatAppearsBesideADatabaseWhileItRunsStopsTheNextStatement)
{
    const struct {
        const char* File;
        std::function<void(TMainData&)> Use;
    } uses[] = {
        {"Kelvaris.qdb", [](TMainData& md) { md.SetField("USE_BOOK", 1 - md.FieldInt("USE_BOOK")); }},
        {"Languages.qdb", [](TMainData& md) { EXPECT_FALSE(md.GetCaption(2, 2).isEmpty()); }},
        {"Skins.qdb", [](TMainData& md) { EXPECT_TRUE(md.SearchSkin(1)); }},
    };
    for (const TObstacle& c : Obstacles) {
        for (const TJournalName& j : JournalNames) {
            for (const auto& u : uses) {
                SCOPED_TRACE(std::string(c.Case) + " as " + u.File + j.Suffix);
                TDataDir data;
                {
                    QFile spare(data.File("spare"));
                    ASSERT_TRUE(spare.open(QIODevice::WriteOnly) && spare.write("spare") == 5);
                }
                TMainData md;
                const int useBook = md.FieldInt("USE_BOOK");
                const std::vector<QByteArray> before = DatabaseBytes(data);
                const QString path = data.File(QString(u.File) + j.Suffix);
                ASSERT_TRUE(c.Make(path));
                const std::string standing = Standing(path);
                kelvaris::test::TPipeRescue rescue({path});
                try {
                    u.Use(md);
                    ADD_FAILURE() << "went through";
                } catch (const std::runtime_error& e) {
                    EXPECT_EQ(e.what(), QString("The %1 \"%2\" of the database \"%3\" in %4 is %5, not a file")
                                            .arg(j.What, QString(u.File) + j.Suffix, u.File, data.Path(), c.There)
                                            .toStdString());
                }
                EXPECT_FALSE(rescue.End()) << "waited on the pipe";
                EXPECT_EQ(md.FieldInt("USE_BOOK"), useBook);
                EXPECT_TRUE(DatabaseBytes(data) == before) << "written";
                EXPECT_EQ(Standing(path), standing);
                ASSERT_TRUE(standing == "directory" ? QDir().rmdir(path) : QFile::remove(path));
                EXPECT_NO_THROW(u.Use(md));
            }
        }
    }
}

// A language without a single caption is named; the program still opens.
TEST(MainData, LanguageWithoutCaptionsIsNamed)
{
    const struct {
        const char* Case;
        std::string Sql;
        int Language;
        bool Missing;
    } cases[] = {
        {"English", "", 1, false},
        {"German", "", 2, false},
        {"Greek", "", 3, false},
        {"no language 99", "", 99, true},
        {"no language 0", "", 0, true},
        {"Greek rows gone", "DELETE FROM LANGUAGE_CAPTIONS WHERE LANGUAGE_ID = 3", 3, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Case);
        TDataDir data;
        if (!c.Sql.empty()) data.Exec("Languages.qdb", c.Sql);
        data.Exec("Kelvaris.qdb", "UPDATE USER_OPTIONS SET LANGUAGE_ID = " + std::to_string(c.Language));
        TMainData md;
        const QString expected = c.Missing ? QString("Languages.qdb holds no captions in language %1 "
                                                     "(USER_OPTIONS.LANGUAGE_ID); the program is shown in English.")
                                                 .arg(c.Language)
                                           : QString();
        EXPECT_EQ(md.MissingLanguageNotice(), expected);
        // The captions fall back to English.
        EXPECT_EQ(md.GetCaption(2).toStdString(),
                  data.Value("Languages.qdb", "SELECT CAPTION FROM LANGUAGE_CAPTIONS WHERE ID = 2 AND LANGUAGE_ID = " +
                                                  std::to_string(c.Missing ? 1 : c.Language)));
    }
}

// Values the program cannot use in the lists are refused at start-up with
// one message that names the table, the column, the row and the value,
// instead of being read as 0 or wrapped round.
TEST(MainData, BadValuesInTheRowsAreRefusedAtStartUp)
{
    const struct {
        const char* Damage;
        std::string Sql;
        const char* Message;
    } cases[] = {
        {"negative depth", "UPDATE SEARCH_DEFINITIONS SET MIDDLE_DEPTH = -2 WHERE ID = 3",
         "SEARCH_DEFINITIONS.MIDDLE_DEPTH of row 3 is -2; it must be a whole number from 0 to 100"},
        {"text depth", "UPDATE SEARCH_DEFINITIONS SET SOLVE_DEPTH = 'deep' WHERE ID = 5",
         "SEARCH_DEFINITIONS.SOLVE_DEPTH of row 5 is \"deep\""},
        {"negative time", "UPDATE SEARCH_DEFINITIONS SET TIME_TO_USE = -1 WHERE ID = 9",
         "SEARCH_DEFINITIONS.TIME_TO_USE of row 9 is -1"},
        {"evaluation path", "UPDATE ENGINES SET FILENAME = '../../etc' WHERE ID = 2",
         "ENGINES.FILENAME of row 2 is \"../../etc\"; it must be a plain name"},
        {"evaluation in a folder", "UPDATE ENGINES SET FILENAME = 'data/Morvik' WHERE ID = 1",
         "ENGINES.FILENAME of row 1 is \"data/Morvik\""},
        {"negative randomness", "UPDATE BOOK_RANDOMNESS SET STONES = -4 WHERE ID = 2",
         "BOOK_RANDOMNESS.STONES of row 2 is -4"},
        {"book path", "UPDATE ENGINE_BOOKS SET BOOK_NAME = '../x' WHERE ENGINE_ID = 1 AND SEARCH_ID = 1",
         "ENGINE_BOOKS.BOOK_NAME of row (1, 1) is \"../x\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Damage);
        TDataDir data;
        data.Exec("Kelvaris.qdb", c.Sql);
        try {
            CreateDataModules(*QCoreApplication::instance());
            ADD_FAILURE() << "opened";
            delete GlobalModule;
            delete MainData;
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(c.Message), std::string::npos) << e.what();
        }
        EXPECT_EQ(MainData, nullptr);
        EXPECT_TRUE(QSqlDatabase::connectionNames().isEmpty());
    }
}

namespace {

// The settings row, every column as text, in the order of the statement.
std::vector<std::string> SettingsRow(const TDataDir& data)
{
    const auto rows = data.Rows("Kelvaris.qdb", "SELECT * FROM USER_OPTIONS");
    EXPECT_EQ(rows.size(), 1u);
    return rows.empty() ? std::vector<std::string>{} : rows[0];
}

const char* const SettingsColumnNames[] = {
    "ID",        "LANGUAGE_ID",  "ENGINE_ID",          "START_AS_BLACK", "USE_BOOK",       "HASH_ID",
    "ANIMATION", "ANALYSE_MODE", "BOOK_RANDOMNESS_ID", "SHADOWS",        "SKIN_ID",        "SEARCH_ID",
    "FORM_LEFT", "FORM_TOP",     "FORM_WIDTH",         "FORM_HEIGHT",    "FORM_MAXIMIZED", "GAME_INFO_SHOWN"};

} // namespace

// A settings cell the program cannot use (not a whole number in its range,
// or an id that names no row) no longer stops every start: the start goes
// on with the value the program ships with, stores it, and says which cell
// held what; the next start is silent. The other cells stay as they were.
TEST(MainData, UnusableSettingsGetTheirShippedValues)
{
    TDataDir data;
    // Without its NOT NULL rules, as a hand-edited file may have it.
    data.Exec("Kelvaris.qdb", "CREATE TABLE UO2 AS SELECT * FROM USER_OPTIONS; DROP TABLE USER_OPTIONS; "
                              "ALTER TABLE UO2 RENAME TO USER_OPTIONS");
    // Sound values, none of them shipped, so that a cell set back shows.
    const std::string sound = "LANGUAGE_ID = 2, ENGINE_ID = 3, START_AS_BLACK = 2, USE_BOOK = 0, HASH_ID = 2, "
                              "ANIMATION = 0, ANALYSE_MODE = 1, BOOK_RANDOMNESS_ID = 3, SHADOWS = 0, SKIN_ID = 2, "
                              "SEARCH_ID = 9, FORM_LEFT = -10, FORM_TOP = 20, FORM_WIDTH = 700, FORM_HEIGHT = 600, "
                              "FORM_MAXIMIZED = 1, GAME_INFO_SHOWN = 0";
    data.Exec("Kelvaris.qdb", "UPDATE USER_OPTIONS SET " + sound);
    const std::vector<std::string> before = SettingsRow(data);

    // Each column's shipped value, its range and its own kinds of nonsense
    // (with what the notice says of them); every column also gets NULL, a
    // text, a real, a blob, 100000 and a long text (shown shortened), which
    // are out of its range.
    struct TBad {
        std::string Sql, Shown, Why;
    };
    const std::string int16 = "it must be a whole number from -32768 to 32767", flag = "it must be 0 or 1";
    const std::string noEngine = "no row of ENGINES has that ID", noLevel = "no row of SEARCH_DEFINITIONS has that ID";
    const struct {
        const char* Column;
        const char* Shipped;
        std::string Range;
        std::vector<TBad> Own;
    } columns[] = {
        {"LANGUAGE_ID", "1", "it must be a whole number from 0 to 65535", {{"70000", "70000", ""}, {"-1", "-1", ""}}},
        {"ENGINE_ID", "2", int16, {{"9", "9", noEngine}, {"0", "0", noEngine}}},
        {"START_AS_BLACK", "0", "it must be a whole number from 0 to 2", {{"3", "3", ""}, {"-1", "-1", ""}}},
        {"USE_BOOK", "1", flag, {{"7", "7", ""}, {"-1", "-1", ""}}},
        {"HASH_ID", "6", int16, {{"99", "99", "no row of HASH_OPTIONS has that ID"}}},
        {"ANIMATION", "1", flag, {{"5", "5", ""}, {"1e18", "1000000000000000000", ""}}},
        {"ANALYSE_MODE", "0", flag, {{"7", "7", ""}}},
        {"BOOK_RANDOMNESS_ID", "2", int16, {{"5", "5", "no row of BOOK_RANDOMNESS has that ID"}}},
        {"SHADOWS", "1", int16, {{"-40000", "-40000", ""}}},
        {"SKIN_ID", "1", int16, {{"32768", "32768", ""}}},
        {"SEARCH_ID", "4", int16, {{"0", "0", noLevel}, {"-3", "-3", noLevel}}},
        {"FORM_LEFT", "0", int16, {{"-32769", "-32769", ""}}},
        {"FORM_TOP", "0", int16, {{"40000", "40000", ""}}},
        {"FORM_WIDTH", "0", int16, {{"640.5", "640.5", ""}}},
        {"FORM_HEIGHT", "0", int16, {{"70000", "70000", ""}}},
        {"FORM_MAXIMIZED", "0", flag, {{"2", "2", ""}, {"-3", "-3", ""}}},
        {"GAME_INFO_SHOWN", "1", flag, {{"2", "2", ""}, {"-3", "-3", ""}}},
    };
    const std::vector<TBad> common = {
        {"NULL", "NULL", ""},     {"'on'", "\"on\"", ""},
        {"1.5", "1.5", ""},       {"x'0102'", "a blob", ""},
        {"100000", "100000", ""}, {"'" + std::string(500, 'x') + "'", "\"" + std::string(19, 'x') + "...", ""}};
    for (const auto& c : columns) {
        std::vector<TBad> values = c.Own;
        values.insert(values.end(), common.begin(), common.end());
        const auto at =
            std::find(std::begin(SettingsColumnNames), std::end(SettingsColumnNames), std::string(c.Column)) -
            std::begin(SettingsColumnNames);
        for (const TBad& bad : values) {
            SCOPED_TRACE(std::string(c.Column) + " = " + bad.Sql);
            data.Exec("Kelvaris.qdb", "UPDATE USER_OPTIONS SET " + sound + ", " + c.Column + " = " + bad.Sql);
            std::vector<std::string> expected = before;
            expected[static_cast<std::size_t>(at)] = c.Shipped;
            {
                TMainData md;
                const QStringList notices = md.TakeSettingsNotices();
                ASSERT_EQ(notices.size(), 1) << notices.join("|").toStdString();
                EXPECT_EQ(notices[0].toStdString(), "Kelvaris.qdb: " + std::string(c.Column) +
                                                        " of USER_OPTIONS row 1 was " + bad.Shown + "; " +
                                                        (bad.Why.empty() ? c.Range : bad.Why) + ". The program uses " +
                                                        c.Shipped + ", the value it ships with, and has stored it.");
                EXPECT_TRUE(md.TakeSettingsNotices().isEmpty()) << "said twice";
                EXPECT_EQ(md.Field(c.Column).toString().toStdString(), c.Shipped);
                EXPECT_EQ(SettingsRow(data), expected);
            }
            TMainData again;
            EXPECT_TRUE(again.TakeSettingsNotices().isEmpty());
            EXPECT_EQ(SettingsRow(data), expected);
        }
    }

    // Several at once: one notice per cell, in the order of the row.
    data.Exec("Kelvaris.qdb", "UPDATE USER_OPTIONS SET " + sound +
                                  ", USE_BOOK = 7, HASH_ID = NULL, SEARCH_ID = 99, GAME_INFO_SHOWN = 'yes'");
    {
        TMainData md;
        const QStringList notices = md.TakeSettingsNotices();
        ASSERT_EQ(notices.size(), 4) << notices.join("|").toStdString();
        const char* order[] = {"USE_BOOK of USER_OPTIONS row 1 was 7", "HASH_ID of USER_OPTIONS row 1 was NULL",
                               "SEARCH_ID of USER_OPTIONS row 1 was 99",
                               "GAME_INFO_SHOWN of USER_OPTIONS row 1 was \"yes\""};
        for (int i = 0; i < 4; ++i) EXPECT_TRUE(notices[i].contains(order[i])) << notices[i].toStdString();
        EXPECT_EQ(md.FieldInt("HASH_ID"), 6);
        EXPECT_DOUBLE_EQ(md.FieldDouble("HASH_BIGNESS"), 21.0); // the lookups follow
        EXPECT_EQ(md.FieldInt("USE_FIXED_LEVEL"), 1);
    }
    EXPECT_EQ(
        data.Value("Kelvaris.qdb", "SELECT USE_BOOK || HASH_ID || SEARCH_ID || GAME_INFO_SHOWN FROM USER_OPTIONS"),
        "1641");

    // A shipped id the list has lost: the list's first row takes its place.
    data.Exec("Kelvaris.qdb",
              "UPDATE USER_OPTIONS SET " + sound + ", HASH_ID = 99; DELETE FROM HASH_OPTIONS WHERE ID = 6");
    {
        TMainData md;
        const QStringList notices = md.TakeSettingsNotices();
        ASSERT_EQ(notices.size(), 1);
        EXPECT_EQ(notices[0], "Kelvaris.qdb: HASH_ID of USER_OPTIONS row 1 was 99; no row of HASH_OPTIONS has that ID. "
                              "The program uses 1, the first of HASH_OPTIONS, and has stored it.");
    }
    EXPECT_EQ(data.Value("Kelvaris.qdb", "SELECT HASH_ID FROM USER_OPTIONS"), "1");
}

// A settings file, or its folder, that cannot be written is found at
// start-up, not at the first option the user changes.
TEST(MainData, UnwritableSettingsDatabaseIsFoundAtStartUp)
{
    // Also where a cell would be set back: an unwritable file still ends the start.
    for (const bool folder : {false, true}) {
        for (const bool badCell : {false, true}) {
            SCOPED_TRACE(std::string(folder ? "folder" : "file") + (badCell ? ", a bad cell" : ""));
            TDataDir data;
            if (badCell) data.Exec("Kelvaris.qdb", "UPDATE USER_OPTIONS SET USE_BOOK = 7");
            const QString target = folder ? data.Path() : data.File("Kelvaris.qdb");
            if (!test::SetWritable(target.toStdString(), false))
                GTEST_SKIP() << "cannot make " << target.toStdString() << " read-only here";
            try {
                TMainData md;
                ADD_FAILURE() << "opened";
            } catch (const std::runtime_error& e) {
                EXPECT_NE(std::string(e.what()).find("The database \"Kelvaris.qdb\" in " + data.Path().toStdString() +
                                                     " cannot be written"),
                          std::string::npos)
                    << e.what();
            }
            ASSERT_TRUE(test::SetWritable(target.toStdString(), true));
            EXPECT_TRUE(QSqlDatabase::connectionNames().isEmpty());
        }
    }
    // Writable, the start-up leaves the settings as they were.
    TDataDir data;
    const std::string before = data.Dump("Kelvaris.qdb");
    { TMainData md; }
    EXPECT_EQ(data.Dump("Kelvaris.qdb"), before);
}
