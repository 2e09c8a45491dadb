/*
 * Opens the program's three SQLite databases under fixed connection names, refusing any name that
 * does not hold a database file, and checks the names SQLite keeps journals under as well as every
 * table and column the program reads. Lookup tables are then copied into in-memory lists and the
 * per-row lookups prepared as heap-held queries. The settings row with the lowest ID is read,
 * fields derived from the lists are computed, damaged cells are rewritten with shipped values and
 * reported, and a rolled-back update proves the file can be written. Later statements all pass
 * through Exec, which checks the journal names beside their file again before running. Writes go
 * through SetField or SetFields, which validate against the setting rules and the lists and then
 * read the row again, so the derived fields follow.
 */
#include "MainData_U.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QWidget>

#include <filesystem>
#include <limits>
#include <stdexcept>
#include <system_error>

#include "CaptionIds.h"
#include "DataRules.h"
#include "DatabaseJournals.h"

namespace kelvaris {

// Set by the constructor only after Open succeeded, and cleared by the destructor only while it
// still points at that instance.
TMainData* MainData = nullptr;

// The Qt connection names the three databases are held under; OpenDatabase refuses a name already
// registered, so each is opened once.
const QString TMainData::KelvarisDB = QStringLiteral("KelvarisDB");
const QString TMainData::LanguageDB = QStringLiteral("LanguageDB");
const QString TMainData::SkinsDB = QStringLiteral("SkinsDB");

namespace {

// Names inside Directory, used both to open the files and in every message about them.
const QString KelvarisFile = QStringLiteral("Kelvaris.qdb");
const QString LanguagesFile = QStringLiteral("Languages.qdb");
const QString SkinsFile = QStringLiteral("Skins.qdb");

// Every failure in this file is raised through here as a std::runtime_error carrying the message
// as UTF-8.
[[noreturn]] void Fail(const QString& message) { throw std::runtime_error(message.toStdString()); }

// The selected columns of the settings row, in statement order.
const QStringList SettingsColumns = [] {
    // ID comes first, so value(0) of a SettingsSelect query is the row's id, which Open relies on.
    QStringList columns{"ID"};
    for (const TSettingRule& rule : SettingRules)
        columns << QString::fromLatin1(rule.Column.data(), static_cast<qsizetype>(rule.Column.size()));
    return columns;
}();

const QStringList CalculatedFields = {
    "ENGINE_NAME", "ENGINE_FILENAME", "ENGINE_BOARD", "USE_FIXED_LEVEL", "MIDDLE_GAME_DEPTH",
    "SOLVE_DEPTH", "TIME_TO_USE", "HASH_BIGNESS", "BOOK_RANDOM_STONES", "BOOK_NAME"};

// If SettingRules held columns LANGUAGE_ID and SKIN_ID, this would give "SELECT UO.ID,
// UO.LANGUAGE_ID, UO.SKIN_ID FROM USER_OPTIONS UO"; callers append a WHERE or ORDER BY clause.
QString SettingsSelect()
{
    QStringList cols;
    for (const QString& c : SettingsColumns) cols << "UO." + c;
    return "SELECT " + cols.join(", ") + " FROM USER_OPTIONS UO";
}

// A table and the columns CheckSchema requires of it.
struct TTableColumns {
    const char* Table;
    QStringList Columns;
};

// Everything the program reads must be there before it starts: a missing
// piece would otherwise surface much later, in the middle of a game.
void CheckSchema(const QString& connection, const QString& file, const QString& directory,
                 const std::vector<TTableColumns>& tables)
{
    // false: the connection opened by OpenDatabase is fetched, not opened again.
    QSqlDatabase db = QSqlDatabase::database(connection, false);
    QSqlQuery probe(db);
    // The first real read: a file SQLite cannot read as a database fails here with the driver's
    // text, before record() would simply report every table as missing.
    if (!probe.exec("SELECT count(*) FROM sqlite_master"))
        Fail(QString("\"%1\" in %2 is not a usable database: %3").arg(file, directory, probe.lastError().text()));
    // All missing tables and columns are gathered and named in one message, joined with "; ".
    QStringList problems;
    for (const TTableColumns& t : tables) {
        // record() of an unknown table is empty, so an empty record counts as a missing table and
        // its columns are not listed as well.
        const QSqlRecord rec = db.record(t.Table);
        if (rec.isEmpty()) {
            problems << QString("table %1 is missing").arg(t.Table);
            continue;
        }
        for (const QString& c : t.Columns)
            if (rec.indexOf(c) < 0) problems << QString("column %1.%2 is missing").arg(t.Table, c);
    }
    if (!problems.isEmpty())
        Fail(QString("\"%1\" in %2 is not usable: %3").arg(file, directory, problems.join("; ")));
}

// The message for a name under which no database file stands: nothing at
// all, or something else (a folder, a pipe, a link that leads nowhere).
// Empty for a regular file or a link to one.
QString NoDatabaseFileThere(const QString& file, const QString& directory)
{
    namespace fs = std::filesystem;
    // encodeName gives std::filesystem the same bytes the driver will open.
    const fs::path p(QFile::encodeName(QDir(directory).filePath(file)).toStdString());
    std::error_code ec;
    QString there;
    // status follows links, so a link to a regular file passes as regular; ec is kept for the none
    // case below.
    const fs::file_type type = fs::status(p, ec).type();
    switch (type) {
    case fs::file_type::regular: return {};
    // Nothing found after following: either no entry at all, or a link whose target is gone, and
    // only the latter is named as a link.
    case fs::file_type::not_found: {
        std::error_code ignored;
        if (!fs::is_symlink(fs::symlink_status(p, ignored)))
            return QString("The database \"%1\" is missing from %2").arg(file, directory);
        there = QString("a link to %1, which does not exist").arg(QFile::decodeName(fs::read_symlink(p, ignored).c_str()));
        break;
    }
    // status failed for another reason, such as a folder that cannot be searched, so the error
    // text is given instead of a kind.
    case fs::file_type::none:
        return QString("The database \"%1\" in %2 cannot be examined: %3")
            .arg(file, directory, QString::fromStdString(ec.message()));
    // A directory, pipe, socket, device or other kind, in EntryKind's words.
    default: there = EntryKind(type); break;
    }
    return QString("The database \"%1\" in %2 is %3, not a database file").arg(file, directory, there);
}

// The database's path as SQLite resolved it (a link at its name followed):
// SQLite names the journals after it. The pragma reads nothing of the file.
QString SqliteFileName(const QString& connection, const QString& path)
{
    // Column 1 of each row is the schema name and column 2 its file; the main database's file is
    // the path SQLite adds the journal suffixes to.
    QSqlQuery q(QSqlDatabase::database(connection, false));
    q.setForwardOnly(true);
    if (q.exec("PRAGMA database_list"))
        while (q.next())
            if (q.value(1).toString() == QLatin1String("main") && !q.value(2).toString().isEmpty())
                return q.value(2).toString();
    return QFileInfo(path).canonicalFilePath();
}

TDatabaseJournals OpenDatabase(const QString& connection, const QString& file, const QString& directory, bool readOnly)
{
    const QString path = QDir(directory).filePath(file);
    // The driver would create a missing file as an empty database; whatever
    // else stands in a file's place is named for what it is.
    const QString unfit = NoDatabaseFileThere(file, directory);
    if (!unfit.isEmpty()) Fail(unfit);
    // Checked before addDatabase, which would otherwise drop the connection already open under
    // this name.
    if (QSqlDatabase::contains(connection))
        Fail(QString("The database connection %1 is already open").arg(connection));
    QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", connection);
    // An invalid handle means the QSQLITE plugin could not be loaded.
    if (!db.isValid()) Fail("The SQLite driver of Qt (QSQLITE) is not available");
    db.setDatabaseName(path);
    // The language and skin files are opened read-only; only the Kelvaris file is written.
    if (readOnly) db.setConnectOptions("QSQLITE_OPEN_READONLY");
    if (!db.open())
        Fail(QString("The database \"%1\" in %2 cannot be opened: %3").arg(file, directory, db.lastError().text()));
    // Before the first read: it looks for a journal to roll back.
    TDatabaseJournals journals(file, directory, SqliteFileName(connection, path));
    // Throws with the connection still registered; the constructor's Close removes it.
    journals.Check();
    // Kept by Open so that Exec can check the same names before every later statement.
    return journals;
}

// Copies a whole table into memory; the table name is joined into the SQL, so callers pass only
// fixed names.
TDataList LoadList(const QString& connection, const QString& file, const QString& table)
{
    TDataList list;
    list.Table = table;
    // Forward only: the rows are copied once, in order.
    QSqlQuery q(QSqlDatabase::database(connection, false));
    q.setForwardOnly(true);
    // Menus follow the table's order of ids.
    if (!q.exec("SELECT * FROM " + table + " ORDER BY ID"))
        Fail(QString("%1: reading %2 failed: %3").arg(file, table, q.lastError().text()));
    while (q.next()) list.Rows.push_back(q.record());
    return list;
}

// Heap-held so Close can drop it before removeDatabase; a statement that does not prepare throws
// naming the file and the statement.
std::unique_ptr<QSqlQuery> Prepare(const QString& connection, const QString& file, const QString& statement)
{
    auto q = std::make_unique<QSqlQuery>(QSqlDatabase::database(connection, false));
    q->setForwardOnly(true);
    if (!q->prepare(statement)) Fail(QString("%1: %2: %3").arg(file, statement, q->lastError().text()));
    return q;
}

// The value of a cell that must be a whole number: NULL, text, a real or a
// blob in its place is no number at all, not zero.
bool WholeNumber(const QVariant& v, qlonglong& out)
{
    // Tested first, so a NULL cell counts as no number whatever type the variant carries.
    if (v.isNull()) return false;
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        out = v.toLongLong();
        return true;
    // An unsigned 64-bit value is taken only when toLongLong reports that the conversion
    // succeeded.
    case QMetaType::ULongLong: {
        bool ok = false;
        out = v.toLongLong(&ok);
        return ok;
    }
    // Reals, text and blobs are refused even when they hold a whole value, such as 12.0 or "12".
    default: return false;
    }
}

// How a cell appears in messages: NULL, quoted text, "a blob", or else the value's own text, e.g.
// 7 or 2.5.
QString Shown(const QVariant& v)
{
    if (v.isNull()) return QStringLiteral("NULL");
    if (v.typeId() == QMetaType::QString) return "\"" + v.toString() + "\"";
    if (v.typeId() == QMetaType::QByteArray) return QStringLiteral("a blob");
    return v.toString();
}

// One cell, checked: a whole number from min to max, else one message that
// names the file, the table, the column, the row and the value.
void RequireWhole(const QString& file, const QString& table, const QString& row, const QString& column,
                  const QVariant& v, qlonglong min, qlonglong max)
{
    // E.g. MIDDLE_DEPTH 101 in row 3 with the range 0 to 100 gives "Kelvaris.qdb:
    // SEARCH_DEFINITIONS.MIDDLE_DEPTH of row 3 is 101; it must be a whole number from 0 to 100".
    qlonglong n = 0;
    if (!WholeNumber(v, n) || n < min || n > max)
        Fail(QString("%1: %2.%3%4 is %5; it must be a whole number from %6 to %7")
                 .arg(file, table, column, row, Shown(v))
                 .arg(min)
                 .arg(max));
}

// Int32Max is the largest signed 32-bit value, the bound for columns the program later reads with
// toInt.
constexpr qlonglong Int16Min = MinInt16, Int16Max = MaxInt16, Int32Max = 2147483647;
// Ids may be any 64-bit integer, so for them only the type is checked.
constexpr qlonglong IdMin = std::numeric_limits<qlonglong>::min(), IdMax = std::numeric_limits<qlonglong>::max();
// Depths count plies or empty squares: no board has more than 100.
constexpr qlonglong MaxSearchDepth = 100;
// The longest engine NAME or FILENAME accepted.
constexpr int MaxNameLength = 30;

// The property that holds what a Delphi-style component calls its caption.
const char* CaptionProperty(const QObject* o)
{
    // A declared caption property wins; the QMenu test comes before the window test because a menu
    // is a window yet shows its text as its title.
    if (o->metaObject()->indexOfProperty("caption") >= 0) return "caption";
    if (o->inherits("QAction")) return "text";
    if (o->inherits("QMenu") || o->inherits("QGroupBox")) return "title";
    if (o->inherits("QLabel") || o->inherits("QAbstractButton")) return "text";
    if (o->inherits("QDockWidget")) return "windowTitle";
    if (o->isWidgetType() && static_cast<const QWidget*>(o)->isWindow()) return "windowTitle";
    // Objects with none of these properties get no caption.
    return nullptr;
}

} // namespace

// ---- TDataList

QVariant TDataList::Value(int row, const QString& column) const
{
    // Row and column are both checked, so a wrong name throws naming the table instead of giving
    // an invalid QVariant.
    if (row < 0 || row >= RowCount()) Fail(QString("%1 has no row %2").arg(Table).arg(row));
    const QSqlRecord& r = Rows[static_cast<std::size_t>(row)];
    const int i = r.indexOf(column);
    if (i < 0) Fail(QString("%1 has no column %2").arg(Table, column));
    return r.value(i);
}

// A linear search that gives -1 when no row matches; a NULL or non-numeric cell never matches, not
// even key 0.
int TDataList::FindRow(const QString& column, qlonglong key) const
{
    for (int row = 0; row < RowCount(); ++row) {
        const QVariant v = Value(row, column);
        bool ok = false;
        if (v.toLongLong(&ok) == key && ok) return row;
    }
    return -1;
}

// Kinds 8, 10 and 88 have a picture; any other kind throws. The reference points into this record,
// so the record must outlive its use.
const QByteArray& TBoardSkinRecord::Board(int boardType) const
{
    switch (boardType) {
    case 8: return Board8x8;
    case 10: return Board10x10;
    case 88: return BoardOctagon;
    }
    Fail(QString("There is no board picture for board kind %1").arg(boardType));
}

// ---- TMainData

TMainData::TMainData(QObject* owner, const QString& directory)
    : QObject(owner), Directory(directory.isEmpty() ? QDir::currentPath() : directory)
{
    // A failed Open leaves connections registered; Close removes them before the error goes on,
    // and MainData stays unset.
    try {
        Open();
    } catch (...) {
        Close();
        throw;
    }
    MainData = this;
}

TMainData::~TMainData()
{
    if (MainData == this) MainData = nullptr;
    Close();
}

void TMainData::Open()
{
    // Each database is opened and its journals kept under its file name, which Exec matches
    // against its file argument.
    Journals.emplace_back(KelvarisFile, OpenDatabase(KelvarisDB, KelvarisFile, Directory, false));
    Journals.emplace_back(LanguagesFile, OpenDatabase(LanguageDB, LanguagesFile, Directory, true));
    Journals.emplace_back(SkinsFile, OpenDatabase(SkinsDB, SkinsFile, Directory, true));

    // USER_OPTIONS must hold every column of the setting rules, as SettingsColumns lists them.
    CheckSchema(KelvarisDB, KelvarisFile, Directory,
                {{"USER_OPTIONS", SettingsColumns},
                 {"ENGINES", {"ID", "NAME", "FILENAME", "BOARD_TYPE"}},
                 {"SEARCH_DEFINITIONS", {"ID", "CAPTION_ID", "USE_FIXED_DEPTH", "MIDDLE_DEPTH", "SOLVE_DEPTH", "TIME_TO_USE"}},
                 {"HASH_OPTIONS", {"ID", "NAME", "BIGNESS", "CAPTION_ID"}},
                 {"BOOK_RANDOMNESS", {"ID", "CAPTION_ID", "CAPTION", "STONES"}},
                 {"ENGINE_BOOKS", {"ENGINE_ID", "SEARCH_ID", "BOOK_NAME"}}});
    CheckSchema(LanguageDB, LanguagesFile, Directory, {{"LANGUAGE_CAPTIONS", {"ID", "LANGUAGE_ID", "CAPTION"}}});
    CheckSchema(SkinsDB, SkinsFile, Directory,
                {{"SKINS", {"ID", "NAME", "BOARD_SKIN_ID", "STONES_ID", "SKIN", "FACTOR"}},
                 {"BOARD_SKINS", {"ID", "BOARD_8x8", "BOARD_10x10", "BOARD_OCTAGON"}},
                 {"STONES", {"ID", "ANIMATION", "SHADOWS", "ANIMATION_ID", "WHITE", "BLACK", "WHITE_SHADOW", "BLACK_SHADOW"}},
                 {"ANIMATIONS", {"ID", "COUNTER", "IMAGE", "SHADOW_IMAGE"}}});

    // The lists before the settings row: its lookup fields read them.
    qrySkins = LoadList(SkinsDB, SkinsFile, "SKINS");
    qryBooks = Prepare(KelvarisDB, KelvarisFile,
                       "SELECT * FROM ENGINE_BOOKS WHERE ENGINE_ID = :ENGINE_ID AND SEARCH_ID = :SEARCH_ID");
    qrySearchDefinitions = LoadList(KelvarisDB, KelvarisFile, "SEARCH_DEFINITIONS");
    qryBookRandomness = LoadList(KelvarisDB, KelvarisFile, "BOOK_RANDOMNESS");
    qryEngines = LoadList(KelvarisDB, KelvarisFile, "ENGINES");
    qryHashOptions = LoadList(KelvarisDB, KelvarisFile, "HASH_OPTIONS");

    // No more of a caption than it may hold is read: a megabyte there would
    // otherwise be laid out by every label it reaches.
    qryGetCaption = Prepare(LanguageDB, LanguagesFile,
                            "SELECT substr(CAPTION, 1, :MAX_LENGTH) AS CAPTION, length(CAPTION) AS CAPTION_LENGTH "
                            "FROM LANGUAGE_CAPTIONS WHERE ID = :ID AND LANGUAGE_ID = :LANGUAGE_ID");
    qrySearchSkin = Prepare(SkinsDB, SkinsFile, "SELECT * FROM SKINS WHERE ID = :SKIN_ID");
    qrySearchBoardSkins = Prepare(SkinsDB, SkinsFile, "SELECT * FROM BOARD_SKINS WHERE ID = :SKIN_ID");
    qryStones = Prepare(SkinsDB, SkinsFile, "SELECT * FROM STONES WHERE ID = :STONE_ID");
    qryAnimation = Prepare(SkinsDB, SkinsFile, "SELECT * FROM ANIMATIONS WHERE ID = :ANIMATION_ID ORDER BY COUNTER");

    // Rows the program would otherwise trust blindly.
    CheckListRows();
    // BIGNESS is read as a double; a cell that does not convert, or that IsValidHashBigness
    // refuses, stops the start naming the allowed range.
    for (int row = 0; row < qryHashOptions.RowCount(); ++row) {
        bool ok = false;
        const double bigness = qryHashOptions.Value(row, "BIGNESS").toDouble(&ok);
        if (!ok || !IsValidHashBigness(bigness))
            Fail(QString("%1: HASH_OPTIONS row %2 asks for 2^%3 hash entries; the program allows 2^%4 to 2^%5")
                     .arg(KelvarisFile, qryHashOptions.Value(row, "ID").toString(),
                          qryHashOptions.Value(row, "BIGNESS").toString())
                     .arg(MinHashBigness)
                     .arg(MaxHashBigness));
    }
    // BOARD_TYPE already passed as a whole number from 0 to Int32Max in CheckListRows, so toInt
    // gives its exact value here.
    for (int row = 0; row < qryEngines.RowCount(); ++row)
        if (!IsValidBoardType(qryEngines.Value(row, "BOARD_TYPE").toInt()))
            Fail(QString("%1: ENGINES row %2 has board kind %3; only 8, 10 and 88 exist")
                     .arg(KelvarisFile, qryEngines.Value(row, "ID").toString(),
                          qryEngines.Value(row, "BOARD_TYPE").toString()));

    // Several rows would leave the choice to the database: take the first id.
    QSqlQuery first(QSqlDatabase::database(KelvarisDB, false));
    first.setForwardOnly(true);
    // ORDER BY with LIMIT 1 picks the lowest id.
    if (!first.exec(SettingsSelect() + " ORDER BY UO.ID LIMIT 1"))
        Fail(QString("%1: reading USER_OPTIONS failed: %2").arg(KelvarisFile, first.lastError().text()));
    if (!first.next()) Fail(QString("%1 in %2 has no settings row: USER_OPTIONS is empty").arg(KelvarisFile, Directory));
    // Column 0 is ID, since SettingsColumns starts with it.
    const QVariant id = first.value(0);
    // Ends this statement before ReadSettingsRow runs its own on the same connection.
    first.finish();
    // Also fills the derived fields from the lists loaded above.
    ReadSettingsRow(id);
    // Sound values first: the probe of CheckWritable computes with one.
    RepairSettingsRow();
    // Runs last, so a file or folder that cannot be written is reported only once every reading
    // check has passed.
    CheckWritable();
}

void TMainData::CheckListRows()
{
    // Names a row by its ID cell, e.g. " of row 5"; the IDs are checked before any message uses
    // them.
    auto rowOf = [](const TDataList& list, int row) {
        return QString(" of row %1").arg(Shown(list.Value(row, "ID")));
    };
    auto whole = [&](const TDataList& list, int row, const char* column, qlonglong min, qlonglong max) {
        RequireWhole(KelvarisFile, list.Table, rowOf(list, row), column, list.Value(row, column), min, max);
    };
    // Here rows are named by position, e.g. " in row 1" for the first, since their ID is what is
    // being checked.
    for (const TDataList* list : {&qryEngines, &qrySearchDefinitions, &qryHashOptions, &qryBookRandomness})
        for (int row = 0; row < list->RowCount(); ++row)
            RequireWhole(KelvarisFile, list->Table, QString(" in row %1").arg(row + 1), "ID", list->Value(row, "ID"),
                         IdMin, IdMax);
    for (int row = 0; row < qryEngines.RowCount(); ++row) {
        // Both must be text cells; a number is refused however short.
        for (const char* column : {"NAME", "FILENAME"}) {
            const QVariant v = qryEngines.Value(row, column);
            const QString text = v.toString();
            // The evaluation name becomes a folder and file names: a path would lead anywhere.
            const bool plain = v.typeId() == QMetaType::QString && text.size() <= MaxNameLength &&
                               IsPlainBookName(text.toStdString());
            if (!plain)
                Fail(QString("%1: ENGINES.%2%3 is %4; it must be a plain name of at most %5 characters "
                             "(no path, no \"..\")")
                         .arg(KelvarisFile, column, rowOf(qryEngines, row), Shown(v))
                         .arg(MaxNameLength));
        }
        whole(qryEngines, row, "BOARD_TYPE", 0, Int32Max); // its kind is checked below
    }
    // Depths are bounded by MaxSearchDepth; the other columns must fit a 16- or 32-bit int as the
    // ranges say.
    for (int row = 0; row < qrySearchDefinitions.RowCount(); ++row) {
        whole(qrySearchDefinitions, row, "CAPTION_ID", 0, Int32Max);
        whole(qrySearchDefinitions, row, "USE_FIXED_DEPTH", Int16Min, Int16Max);
        whole(qrySearchDefinitions, row, "MIDDLE_DEPTH", 0, MaxSearchDepth);
        whole(qrySearchDefinitions, row, "SOLVE_DEPTH", 0, MaxSearchDepth);
        whole(qrySearchDefinitions, row, "TIME_TO_USE", 0, Int32Max);
    }
    for (int row = 0; row < qryBookRandomness.RowCount(); ++row) {
        whole(qryBookRandomness, row, "CAPTION_ID", 0, Int32Max);
        whole(qryBookRandomness, row, "STONES", 0, Int16Max);
    }

    // Book names become folders too; an empty one means no book.
    QSqlQuery books(QSqlDatabase::database(KelvarisDB, false));
    books.setForwardOnly(true);
    if (!books.exec("SELECT ENGINE_ID, SEARCH_ID, BOOK_NAME FROM ENGINE_BOOKS"))
        Fail(QString("%1: reading ENGINE_BOOKS failed: %2").arg(KelvarisFile, books.lastError().text()));
    while (books.next()) {
        // Rows are named by their key pair, e.g. " of row (2, 3)".
        const QString row = QString(" of row (%1, %2)").arg(Shown(books.value(0)), Shown(books.value(1)));
        RequireWhole(KelvarisFile, "ENGINE_BOOKS", row, "ENGINE_ID", books.value(0), IdMin, IdMax);
        RequireWhole(KelvarisFile, "ENGINE_BOOKS", row, "SEARCH_ID", books.value(1), IdMin, IdMax);
        const QVariant name = books.value(2);
        // NULL and empty text both mean no book and are skipped.
        if (name.isNull() || (name.typeId() == QMetaType::QString && name.toString().isEmpty())) continue;
        if (name.typeId() != QMetaType::QString || !IsPlainBookName(name.toString().toStdString()))
            Fail(QString("%1: ENGINE_BOOKS.BOOK_NAME%2 is %3; it must be a plain name (no path, no \"..\")")
                     .arg(KelvarisFile, row, Shown(name)));
    }
}

// The in-memory list a setting refers to, matched by table name; null for a rule with no list or
// one naming a table not loaded.
const TDataList* TMainData::ListOf(const TSettingRule& rule) const
{
    for (const TDataList* list : {&qryEngines, &qrySearchDefinitions, &qryHashOptions, &qryBookRandomness, &qrySkins})
        if (!rule.List.empty() &&
            list->Table == QLatin1String(rule.List.data(), static_cast<qsizetype>(rule.List.size())))
            return list;
    return nullptr;
}

// A hand-edited or damaged cell would otherwise stop every start until the
// file is mended with an SQL tool: the cell gets the value the program
// ships with, and the user is told which and why.
void TMainData::RepairSettingsRow()
{
    const QString row = QString("USER_OPTIONS row %1").arg(Shown(SettingsRow.value("ID")));
    std::vector<std::pair<QString, int>> repairs;
    // Each cell gets at most one fault: a wrong type or a value out of range first, otherwise an
    // id that no row of its list holds.
    for (const TSettingRule& rule : SettingRules) {
        const QString column = QString::fromLatin1(rule.Column.data(), static_cast<qsizetype>(rule.Column.size()));
        const QVariant v = SettingsRow.value(column);
        const TDataList* list = ListOf(rule);
        qlonglong n = 0;
        QString fault;
        if (!WholeNumber(v, n) || n < rule.Min || n > rule.Max)
            fault = rule.Max == rule.Min + 1
                        ? QString("it must be %1 or %2").arg(rule.Min).arg(rule.Max)
                        : QString("it must be a whole number from %1 to %2").arg(rule.Min).arg(rule.Max);
        // A skin needs more than a row: the main window takes the first that
        // loads in place of the stored one and says why.
        else if (list && list != &qrySkins && list->FindRow("ID", n) < 0)
            fault = QString("no row of %1 has that ID").arg(list->Table);
        if (fault.isEmpty()) continue;
        // The shipped value stands unless its list lacks it; then the first row's id is used, and
        // an empty list cannot be repaired at all.
        int value = rule.Shipped;
        QString which = QStringLiteral("the value it ships with");
        if (list && list != &qrySkins && list->FindRow("ID", value) < 0) {
            if (list->RowCount() == 0) Fail(QString("%1: %2 is empty").arg(KelvarisFile, list->Table));
            value = list->Value(0, "ID").toInt();
            which = QString("the first of %1").arg(list->Table);
        }
        // Collected so that all repairs are written in one transaction.
        repairs.emplace_back(column, value);
        // Words the message window can break between: it has a fixed width.
        QString shown = Shown(v);
        // E.g. a 30-character value keeps its first 20 and gets "...", 23 characters in all.
        if (shown.size() > 24) shown = shown.left(20) + "...";
        // One notice per repaired cell, handed out by TakeSettingsNotices.
        SettingsNotices << QString("%1: %2 of %3 was %4; %5. The program uses %6, %7, and has stored it.")
                               .arg(KelvarisFile, column, row, shown, fault)
                               .arg(value)
                               .arg(which);
    }
    if (repairs.empty()) return;
    try {
        // Not checked as a write from a menu is: a shipped skin that names
        // no row is still the window's to replace.
        WriteFields(repairs);
    } catch (const std::exception& e) {
        // Reported as CheckWritable reports, so a read-only file names the cause; FailUnwritable
        // throws.
        FailUnwritable(QString::fromUtf8(e.what()));
    }
}

// Hands the notices over once: the swap leaves SettingsNotices empty.
QStringList TMainData::TakeSettingsNotices()
{
    QStringList notices;
    notices.swap(SettingsNotices);
    return notices;
}

// The settings row is written whenever an option changes: a file or folder
// that cannot be written is found now, not at the first menu click. The
// probe changes the row inside a transaction and rolls it back (a write of
// the same value would touch no page and prove nothing).
void TMainData::CheckWritable()
{
    QSqlDatabase db = QSqlDatabase::database(KelvarisDB, false);
    QString error;
    if (!db.transaction()) {
        error = db.lastError().text();
    } else {
        QSqlQuery q(db);
        // -LANGUAGE_ID - 1 differs from every integer it replaces (0 becomes -1, 5 becomes -6), so
        // the update really changes the row.
        q.prepare("UPDATE USER_OPTIONS SET LANGUAGE_ID = -LANGUAGE_ID - 1 WHERE ID = :ID");
        q.bindValue(":ID", SettingsRow.value("ID"));
        if (!q.exec()) error = q.lastError().text();
        q.finish();
        // The rollback's own error counts only when the update had none.
        if (!db.rollback() && error.isEmpty()) error = db.lastError().text();
    }
    if (!error.isEmpty()) FailUnwritable(error);
}

// Always throws; error is the driver's text.
void TMainData::FailUnwritable(const QString& error) const
{
    Fail(QString("The database \"%1\" in %2 cannot be written (the settings are saved there): %3")
             .arg(KelvarisFile, Directory, error));
}

void TMainData::Close()
{
    // The prepared queries go first: a live QSqlQuery would keep its connection in use when
    // removeDatabase runs.
    qryBooks.reset();
    qryGetCaption.reset();
    qrySearchSkin.reset();
    qrySearchBoardSkins.reset();
    qryStones.reset();
    qryAnimation.reset();
    // Only connections that were added are closed, so this runs after an Open that failed halfway
    // and again from the destructor.
    for (const QString& name : {KelvarisDB, LanguageDB, SkinsDB}) {
        if (!QSqlDatabase::contains(name)) continue;
        {
            // In a scope of its own: this handle must be gone before removeDatabase.
            QSqlDatabase db = QSqlDatabase::database(name, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
    }
}

// Statements of the member functions run through here; a failure names the file, the statement
// text and the driver's error.
void TMainData::Exec(QSqlQuery& query, const QString& file) const
{
    // What stands beside a database can change while the program runs.
    for (const auto& [name, journals] : Journals)
        if (name == file) journals.Check();
    if (!query.exec()) Fail(QString("%1: %2: %3").arg(file, query.lastQuery(), query.lastError().text()));
}

void TMainData::ReadSettingsRow(const QVariant& id)
{
    QSqlQuery q(QSqlDatabase::database(KelvarisDB, false));
    q.setForwardOnly(true);
    q.prepare(SettingsSelect() + " WHERE UO.ID = :ID");
    q.bindValue(":ID", id);
    Exec(q, KelvarisFile);
    // The id was there a moment ago; no row now means it was deleted meanwhile.
    if (!q.next()) Fail(QString("%1: the settings row %2 has gone").arg(KelvarisFile, id.toString()));
    SettingsRow = q.record();
    // Refreshed on every read, so a written value shows in the derived fields too.
    CalculateFields();
}

void TMainData::CalculateFields()
{
    // A key with no row gives a null QVariant rather than a throw.
    auto lookUp = [](const TDataList& list, const QVariant& key, const char* column) {
        const int row = list.FindRow("ID", key.toLongLong());
        return row < 0 ? QVariant() : list.Value(row, column);
    };
    const QVariant engine = SettingsRow.value("ENGINE_ID");
    const QVariant search = SettingsRow.value("SEARCH_ID");
    Calculated["ENGINE_NAME"] = lookUp(qryEngines, engine, "NAME");
    Calculated["ENGINE_FILENAME"] = lookUp(qryEngines, engine, "FILENAME");
    Calculated["ENGINE_BOARD"] = lookUp(qryEngines, engine, "BOARD_TYPE");
    Calculated["USE_FIXED_LEVEL"] = lookUp(qrySearchDefinitions, search, "USE_FIXED_DEPTH");
    Calculated["MIDDLE_GAME_DEPTH"] = lookUp(qrySearchDefinitions, search, "MIDDLE_DEPTH");
    Calculated["SOLVE_DEPTH"] = lookUp(qrySearchDefinitions, search, "SOLVE_DEPTH");
    Calculated["TIME_TO_USE"] = lookUp(qrySearchDefinitions, search, "TIME_TO_USE");
    // Kept as a double; a missing row gives 0.0.
    Calculated["HASH_BIGNESS"] = lookUp(qryHashOptions, SettingsRow.value("HASH_ID"), "BIGNESS").toDouble();
    Calculated["BOOK_RANDOM_STONES"] = lookUp(qryBookRandomness, SettingsRow.value("BOOK_RANDOMNESS_ID"), "STONES");

    // With CalculationEnabled off, BOOK_NAME keeps whatever it held, or stays absent, and Field
    // then gives an empty string.
    if (!CalculationEnabled) return;
    qryBooks->bindValue(":ENGINE_ID", engine.toInt());
    qryBooks->bindValue(":SEARCH_ID", search.toInt());
    // The first matching ENGINE_BOOKS row gives the name; no row gives an empty one.
    Exec(*qryBooks, KelvarisFile);
    // The whole name: a shortened one could make two books one file.
    Calculated["BOOK_NAME"] = qryBooks->next() ? qryBooks->value("BOOK_NAME").toString() : QString();
    qryBooks->finish();
}

QVariant TMainData::Field(const QString& name) const
{
    // Only the selected setting columns are served from the row; other names go to Calculated,
    // then BOOK_NAME falls back to empty text, and anything else throws.
    const int i = SettingsRow.indexOf(name);
    if (i >= 0 && SettingsColumns.contains(name)) return SettingsRow.value(i);
    const auto it = Calculated.find(name);
    if (it != Calculated.end()) return it.value();
    if (name == "BOOK_NAME") return QString(); // not calculated yet
    Fail(QString("The settings row has no field %1").arg(name));
}

// Three checks, each throwing: the column has a rule, the value lies in its range, and a column
// with a list names an existing row, skins included.
void TMainData::CheckFieldValue(const QString& column, int value) const
{
    const TSettingRule* rule = FindSettingRule(column.toStdString());
    if (!rule) Fail(QString("USER_OPTIONS.%1 cannot be written").arg(column));
    if (value < rule->Min || value > rule->Max)
        Fail(QString("USER_OPTIONS.%1 cannot hold %2: it takes whole numbers from %3 to %4")
                 .arg(column)
                 .arg(value)
                 .arg(rule->Min)
                 .arg(rule->Max));
    const TDataList* list = ListOf(*rule);
    if (list && list->FindRow("ID", value) < 0)
        Fail(QString("USER_OPTIONS.%1 cannot be set to %2: %3 has no such row").arg(column).arg(value).arg(list->Table));
}

void TMainData::UpdateField(const QString& column, int value, const QVariant& id)
{
    QSqlQuery q(QSqlDatabase::database(KelvarisDB, false));
    // The column name comes from the fixed list checked before, never from outside.
    q.prepare(QString("UPDATE USER_OPTIONS SET %1 = :VALUE WHERE ID = :ID").arg(column));
    q.bindValue(":VALUE", value);
    q.bindValue(":ID", id);
    Exec(q, KelvarisFile);
    // No affected row means the settings row was deleted since it was read.
    if (q.numRowsAffected() != 1) Fail(QString("%1: the settings row %2 has gone").arg(KelvarisFile, id.toString()));
}

void TMainData::SetField(const QString& column, int value)
{
    // Checked before anything is written, so a refused value leaves the file as it was.
    CheckFieldValue(column, value);
    const QVariant id = SettingsRow.value("ID");
    UpdateField(column, value, id);
    ReadSettingsRow(id);
}

void TMainData::SetFields(const std::vector<std::pair<QString, int>>& values)
{
    // Every value is checked before the transaction opens, so one bad value writes none.
    for (const auto& [column, value] : values) CheckFieldValue(column, value);
    WriteFields(values);
}

void TMainData::WriteFields(const std::vector<std::pair<QString, int>>& values)
{
    const QVariant id = SettingsRow.value("ID");
    QSqlDatabase db = QSqlDatabase::database(KelvarisDB, false);
    if (!db.transaction()) Fail(QString("%1: %2").arg(KelvarisFile, db.lastError().text()));
    try {
        for (const auto& [column, value] : values) UpdateField(column, value, id);
        if (!db.commit()) Fail(QString("%1: %2").arg(KelvarisFile, db.lastError().text()));
    } catch (...) {
        // A failed update or commit rolls back the whole set, and the row is not read again.
        db.rollback();
        throw;
    }
    // Read once after the commit, which refreshes the derived fields.
    ReadSettingsRow(id);
}

QString TMainData::LookUpCaption(int id, int languageId)
{
    // If MaxCaptionLength were 200, a 250-character caption would give 200 characters from substr
    // but a length of 250, so it counts as missing below.
    qryGetCaption->bindValue(":MAX_LENGTH", static_cast<qlonglong>(MaxCaptionLength));
    qryGetCaption->bindValue(":ID", id);
    qryGetCaption->bindValue(":LANGUAGE_ID", languageId);
    Exec(*qryGetCaption, LanguagesFile);
    QString text;
    // A caption longer than the table allows counts as missing; the start
    // names it once (LongCaptionsNotice).
    if (qryGetCaption->next() && qryGetCaption->value("CAPTION_LENGTH").toLongLong() <= qlonglong(MaxCaptionLength))
        text = qryGetCaption->value("CAPTION").toString();
    qryGetCaption->finish();
    return text;
}

QString TMainData::GetCaption(int id) { return GetCaption(id, FieldInt("LANGUAGE_ID")); }

QString TMainData::GetCaption(int id, int languageId)
{
    QString text = LookUpCaption(id, languageId);
    // Empty means missing; English is tried next, and a caption missing there as well gives empty
    // text.
    if (text.isEmpty() && languageId != LanguageEnglish) text = LookUpCaption(id, LanguageEnglish);
    return text;
}

QString TMainData::MissingLanguageNotice()
{
    const int language = FieldInt("LANGUAGE_ID");
    QSqlQuery q(QSqlDatabase::database(LanguageDB, false));
    q.setForwardOnly(true);
    q.prepare("SELECT 1 FROM LANGUAGE_CAPTIONS WHERE LANGUAGE_ID = :LANGUAGE_ID LIMIT 1");
    q.bindValue(":LANGUAGE_ID", language);
    Exec(q, LanguagesFile);
    // One row in the language is enough; none means the whole program falls back to English.
    if (q.next()) return {};
    return QString("%1 holds no captions in language %2 (USER_OPTIONS.LANGUAGE_ID); the program is shown in English.")
        .arg(LanguagesFile)
        .arg(language);
}

QString TMainData::LongCaptionsNotice()
{
    QSqlQuery q(QSqlDatabase::database(LanguageDB, false));
    q.setForwardOnly(true);
    q.prepare("SELECT LANGUAGE_ID, ID FROM LANGUAGE_CAPTIONS WHERE length(CAPTION) > :MAX_LENGTH "
              "ORDER BY LANGUAGE_ID, ID");
    q.bindValue(":MAX_LENGTH", static_cast<qlonglong>(MaxCaptionLength));
    Exec(q, LanguagesFile);
    // A table full of them is named by its first few.
    constexpr int Named = 12;
    QStringList languages;
    QStringList ids;
    QVariant language;
    int count = 0;
    const auto endLanguage = [&] {
        if (ids.isEmpty()) return;
        languages << QString("%1 in language %2").arg(ids.join(", "), language.toString());
        ids.clear();
    };
    while (q.next()) {
        // Counting goes on past the limit so the total is known, but only the first 12 are listed.
        if (++count > Named) continue;
        // Rows come ordered by language, so a change of language closes the group: ids 4 and 9 of
        // language 2 then 3 of language 5 give "4, 9 in language 2; 3 in language 5".
        if (q.value(0) != language) endLanguage();
        language = q.value(0);
        ids << q.value(1).toString();
    }
    endLanguage();
    if (count == 0) return {};
    // E.g. 15 long captions give " and 3 more".
    const QString more = count > Named ? QString(" and %1 more").arg(count - Named) : QString();
    return QString("%1 holds %2 longer than %3 characters (%4%5); the program shows the English text or its own in "
                   "%6 place.")
        .arg(LanguagesFile, count == 1 ? QString("a caption") : QString("%1 captions").arg(count))
        .arg(MaxCaptionLength)
        .arg(languages.join("; "), more, count == 1 ? "its" : "their");
}

void TMainData::LocalizeComponent(QObject* component)
{
    ApplyCaptions(ReadCaptions(component, FieldInt("LANGUAGE_ID")));
}

// Reading and applying are split so captions can be gathered in a given language and applied
// later, or not at all.
std::vector<TCaptionText> TMainData::ReadCaptions(QObject* component, int languageId)
{
    std::vector<TCaptionText> captions;
    if (!component) return captions;
    auto read = [&](QObject* o) {
        bool ok = false;
        // Only a numeric tag above CaptionTagBase takes a caption; the caption id is the tag less
        // the base.
        const int tag = o->property(TagProperty).toInt(&ok);
        if (!ok || tag <= CaptionTagBase) return;
        const char* property = CaptionProperty(o);
        if (!property) return;
        const QString text = GetCaption(tag - CaptionTagBase, languageId);
        // An empty caption leaves the property as it was.
        if (!text.isEmpty()) captions.push_back({o, property, text});
    };
    read(component);
    // A Qt window parents its controls in a tree where a form owned them all.
    for (QObject* child : component->findChildren<QObject*>()) read(child);
    return captions;
}

void TMainData::ApplyCaptions(const std::vector<TCaptionText>& captions)
{
    // An entry whose Object is null is skipped.
    for (const TCaptionText& c : captions)
        if (c.Object) c.Object->setProperty(c.Property, c.Text);
}

// No row gives nullopt; a row whose FACTOR lies outside MinStoneFactor to MaxStoneFactor throws.
std::optional<TSkinRecord> TMainData::SearchSkin(int skinId)
{
    qrySearchSkin->bindValue(":SKIN_ID", skinId);
    Exec(*qrySearchSkin, SkinsFile);
    const bool found = qrySearchSkin->next();
    // Copied before finish ends the statement.
    const QSqlRecord rec = found ? qrySearchSkin->record() : QSqlRecord();
    qrySearchSkin->finish();
    if (!found) return std::nullopt;
    // The stones are scaled by it: 0 draws no discs, 100000 takes gigabytes.
    RequireWhole(SkinsFile, "SKINS", QString(" of row %1").arg(Shown(rec.value("ID"))), "FACTOR", rec.value("FACTOR"),
                 MinStoneFactor, MaxStoneFactor);
    return TSkinRecord{rec.value("ID").toInt(),        rec.value("NAME").toString(), rec.value("BOARD_SKIN_ID").toInt(),
                       rec.value("STONES_ID").toInt(), rec.value("SKIN").toByteArray(), rec.value("FACTOR").toInt()};
}

// No row gives nullopt; unlike SearchSkin, no cell is range-checked here.
std::optional<TBoardSkinRecord> TMainData::SearchBoardSkins(int boardSkinId)
{
    qrySearchBoardSkins->bindValue(":SKIN_ID", boardSkinId);
    Exec(*qrySearchBoardSkins, SkinsFile);
    std::optional<TBoardSkinRecord> r;
    if (qrySearchBoardSkins->next()) {
        const QSqlRecord rec = qrySearchBoardSkins->record();
        r = TBoardSkinRecord{rec.value("ID").toInt(), rec.value("FILENAME").toString(), rec.value("BOARD_8x8").toByteArray(),
                             rec.value("BOARD_10x10").toByteArray(), rec.value("BOARD_OCTAGON").toByteArray()};
    }
    qrySearchBoardSkins->finish();
    return r;
}

// No row gives nullopt; the cells are converted as they stand, without range checks.
std::optional<TStonesRecord> TMainData::SearchStones(int stoneId)
{
    qryStones->bindValue(":STONE_ID", stoneId);
    Exec(*qryStones, SkinsFile);
    std::optional<TStonesRecord> r;
    if (qryStones->next()) {
        const QSqlRecord rec = qryStones->record();
        r = TStonesRecord{rec.value("ID").toInt(),           rec.value("ANIMATION").toInt(),
                          rec.value("SHADOWS").toInt(),      rec.value("ANIMATION_ID").toInt(),
                          rec.value("WHITE").toByteArray(),  rec.value("BLACK").toByteArray(),
                          rec.value("WHITE_SHADOW").toByteArray(), rec.value("BLACK_SHADOW").toByteArray()};
    }
    qryStones->finish();
    return r;
}

// At most most frames, in COUNTER order; a most of 0 gives none.
std::vector<TAnimationFrame> TMainData::SearchAnimation(int animationId, std::size_t most)
{
    qryAnimation->bindValue(":ANIMATION_ID", animationId);
    Exec(*qryAnimation, SkinsFile);
    std::vector<TAnimationFrame> frames;
    // The size test comes first, so no row past the limit is fetched.
    while (frames.size() < most && qryAnimation->next()) {
        const QSqlRecord rec = qryAnimation->record();
        frames.push_back({rec.value("COUNTER").toInt(), rec.value("IMAGE").toByteArray(),
                          rec.value("SHADOW_IMAGE").toByteArray()});
    }
    qryAnimation->finish();
    return frames;
}

} // namespace kelvaris
