/*
 * Builds the Kelvaris, Languages and Skins SQLite databases from SQL scripts and a skins folder,
 * and checks them against the program's rules. Each database is written to a .qdb.tmp file through
 * TDatabase, in a fixed order. Kelvaris gets its schema, its rows and the settings row made from
 * SettingRules, and is then checked. That check yields the menu caption ids and the chosen skin
 * id. Languages is checked against those caption ids, and Skins against that skin id. Any failure
 * throws a runtime_error as "where: what" and deletes all three temporary files. Only a build that
 * succeeds in full renames them into place.
 */
#include "DataBuild.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>
#include <vector>

#include <sqlite3.h>

#include "CaptionIds.h"
#include "DataRules.h"

namespace fs = std::filesystem;

namespace kelvaris::databuild {

namespace {

// Every error raised in this file goes through here as "where: what". Because it is [[noreturn]],
// callers such as IniInt can end without a return statement.
[[noreturn]] void Fail(const std::string& where, const std::string& what)
{
    throw std::runtime_error(where + ": " + what);
}

// Reads the file in binary mode, so CRLF line ends reach the parsers unchanged, and the line
// readers strip the CR themselves.
std::string ReadText(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in) Fail(file.string(), "cannot be read");
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<uint8_t> ReadBytes(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in) Fail(file.string(), "is missing or cannot be read");
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// One value of a result row, as SQLite holds it.
struct TCell {
    int Type = SQLITE_NULL;
    sqlite3_int64 Int = 0;
    double Real = 0;
    std::string Text;
};
using TRow = std::vector<TCell>;

class TDatabase {
public:
    TDatabase(fs::path file, std::string name) : File(std::move(file)), Name(std::move(name))
    {
        // Any earlier file is deleted first, so the scripts always run against an empty database.
        fs::remove(File);
        if (sqlite3_open_v2(File.string().c_str(), &Db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
            // SQLite can return a handle even when opening fails, and that handle must still be
            // closed. A null handle means it could not allocate one.
            const std::string msg = Db ? sqlite3_errmsg(Db) : "out of memory";
            sqlite3_close(Db);
            Fail(Name, "cannot be created: " + msg);
        }
    }
    TDatabase(const TDatabase&) = delete;
    TDatabase& operator=(const TDatabase&) = delete;
    ~TDatabase() { Close(); }

    // Can be called more than once. BuildDatabases calls it before renaming so that each file is
    // closed.
    void Close()
    {
        if (Db) sqlite3_close(Db);
        Db = nullptr;
    }

    // sqlite3_exec runs every statement in the script in order. Its error text is allocated by
    // SQLite, so it is copied before sqlite3_free.
    void ExecFile(const fs::path& file)
    {
        const std::string sql = ReadText(file);
        char* error = nullptr;
        if (sqlite3_exec(Db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
            const std::string msg = error ? error : "error";
            sqlite3_free(error);
            Fail(file.filename().string(), msg);
        }
    }

    // Goes through sqlite3_prepare_v2, which compiles only the first statement, so sql must be a
    // single statement such as BEGIN or COMMIT.
    void Exec(const std::string& sql) { Query(sql, {}, [](const TRow&) {}); }

    // Runs one statement with bound values (text or blob by the overloads
    // below) and hands every result row to onRow.
    struct TParam {
        enum { Int, Text, Blob, Null } Kind;
        sqlite3_int64 IntValue = 0;
        std::string TextValue;
        std::vector<uint8_t> BlobValue;
    };
    void Query(const std::string& sql, const std::vector<TParam>& params, const std::function<void(const TRow&)>& onRow)
    {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(Db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK)
            Fail(Name, std::string(sqlite3_errmsg(Db)) + " in: " + sql);
        for (std::size_t i = 0; i < params.size(); ++i) {
            // SQLite parameter positions start at 1, so params[0] binds to the first "?".
            const int k = static_cast<int>(i + 1);
            const TParam& p = params[i];
            switch (p.Kind) {
            case TParam::Int: sqlite3_bind_int64(stmt, k, p.IntValue); break;
            case TParam::Text:
                // SQLITE_TRANSIENT makes SQLite copy the bytes, so the TParam may be destroyed
                // before the step runs.
                sqlite3_bind_text(stmt, k, p.TextValue.data(), static_cast<int>(p.TextValue.size()), SQLITE_TRANSIENT);
                break;
            case TParam::Blob:
                // A zero-length blob, not NULL: an empty skin is a value.
                sqlite3_bind_zeroblob(stmt, k, 0);
                // Binding again at the same position replaces the zero-length blob whenever there
                // are bytes to store.
                if (!p.BlobValue.empty())
                    sqlite3_bind_blob(stmt, k, p.BlobValue.data(), static_cast<int>(p.BlobValue.size()), SQLITE_TRANSIENT);
                break;
            case TParam::Null: sqlite3_bind_null(stmt, k); break;
            }
        }
        int rc;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            TRow row(static_cast<std::size_t>(sqlite3_column_count(stmt)));
            for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
                TCell& cell = row[static_cast<std::size_t>(c)];
                cell.Type = sqlite3_column_type(stmt, c);
                cell.Int = sqlite3_column_int64(stmt, c);
                cell.Real = sqlite3_column_double(stmt, c);
                if (cell.Type == SQLITE_TEXT)
                    cell.Text.assign(reinterpret_cast<const char*>(sqlite3_column_text(stmt, c)),
                                     static_cast<std::size_t>(sqlite3_column_bytes(stmt, c)));
            }
            onRow(row);
        }
        // The message is read before finalize, so it describes the step that failed. Rows already
        // handed to onRow stay handed over even when the call then fails.
        const std::string msg = sqlite3_errmsg(Db);
        sqlite3_finalize(stmt);
        if (rc != SQLITE_DONE) Fail(Name, msg + " in: " + sql);
    }

    std::vector<TRow> Rows(const std::string& sql)
    {
        std::vector<TRow> rows;
        Query(sql, {}, [&](const TRow& r) { rows.push_back(r); });
        return rows;
    }

    fs::path File;
    std::string Name;

private:
    sqlite3* Db = nullptr;
};

// These build the four kinds of bound value. Query binds them to its parameters in vector order.
TDatabase::TParam Int(sqlite3_int64 v) { return {TDatabase::TParam::Int, v, {}, {}}; }
TDatabase::TParam Text(std::string v) { return {TDatabase::TParam::Text, 0, std::move(v), {}}; }
TDatabase::TParam Blob(std::vector<uint8_t> v) { return {TDatabase::TParam::Blob, 0, {}, std::move(v)}; }
TDatabase::TParam Null() { return {TDatabase::TParam::Null, 0, {}, {}}; }

// Adds quotes for messages only. Quotes inside s are not escaped.
std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

bool IsInteger(const TCell& c) { return c.Type == SQLITE_INTEGER; }

void CheckForeignKeys(TDatabase& db)
{
    for (const TRow& r : db.Rows("PRAGMA foreign_key_check"))
        Fail(db.Name, "row " + std::to_string(r[1].Int) + " of " + r[0].Text + " refers to a missing row of " + r[2].Text);
}

// Columns the program reads from a table must be there with values of the
// expected kind; the program trusts these types.
void CheckIntegers(TDatabase& db, const std::string& table, const std::vector<std::string>& columns)
{
    // Builds "SELECT rowid, A, B FROM table". The rowid takes result column 0, so column i of the
    // list is read at r[i + 1]. A NULL, real or text value fails.
    std::string sql = "SELECT rowid";
    for (const auto& c : columns) sql += ", " + c;
    sql += " FROM " + table;
    for (const TRow& r : db.Rows(sql))
        for (std::size_t i = 0; i < columns.size(); ++i)
            if (!IsInteger(r[i + 1]))
                Fail(db.Name, table + "." + columns[i] + " of row " + std::to_string(r[0].Int) + " is not an integer");
}

void CheckText(const std::string& where, const std::string& text, std::size_t maxLength, bool mayBeEmpty = false)
{
    // Utf8Length returns a negative count for invalid UTF-8. Limits are counted in characters, not
    // bytes.
    const long n = Utf8Length(text);
    if (n < 0) Fail(where, "is not valid UTF-8");
    if (n == 0 && !mayBeEmpty) Fail(where, "is empty");
    if (static_cast<std::size_t>(n) > maxLength)
        Fail(where, Quoted(text) + " is longer than " + std::to_string(maxLength) + " characters");
}

// The game-kind commands select these ids, and the keys pick the engine classes.
struct TFixedEngine {
    int Id;
    const char* Key;
    int BoardType;
};
// The check compares ENGINES ordered by ID against this list entry by entry, so the order of the
// list matters.
constexpr TFixedEngine FixedEngines[] = {
    {1, "TALSEN", 8}, {2, "MORVIK", 8}, {3, "BRENK_10x10", 10}, {4, "BRENK_OCTAGON", 88}};

struct TKelvarisFacts {
    std::set<int> CaptionIds; // CAPTION_ID values the menus show
    int SkinId = 0;
};

// The foreign keys are checked first. In each table, CheckIntegers runs before any .Int read, so
// the numbers compared below are real integers.
TKelvarisFacts CheckKelvaris(TDatabase& db)
{
    TKelvarisFacts facts;
    CheckForeignKeys(db);

    // ENGINES
    CheckIntegers(db, "ENGINES", {"ID", "BOARD_TYPE"});
    const auto engines = db.Rows("SELECT ID, NAME, FILENAME, BOARD_TYPE FROM ENGINES ORDER BY ID");
    if (engines.size() != std::size(FixedEngines))
        Fail(db.Name, "ENGINES must hold exactly the four game kinds, it holds " + std::to_string(engines.size()) + " rows");
    for (std::size_t i = 0; i < engines.size(); ++i) {
        const TRow& r = engines[i];
        const TFixedEngine& f = FixedEngines[i];
        const std::string where = "ENGINES row " + std::to_string(r[0].Int);
        // NAME in column 1 must equal the fixed key exactly. This is on top of the length check
        // below.
        if (r[0].Int != f.Id || r[1].Text != f.Key || r[3].Int != f.BoardType)
            Fail(db.Name, where + " must be (" + std::to_string(f.Id) + ", " + f.Key + ", board " +
                              std::to_string(f.BoardType) + ")");
        CheckText(db.Name + ": " + where + " NAME", r[1].Text, 30);
        CheckText(db.Name + ": " + where + " FILENAME", r[2].Text, 30);
        // The evaluation name is a folder and file name.
        if (!IsPlainBookName(r[2].Text)) Fail(db.Name, where + ": FILENAME " + Quoted(r[2].Text) + " is not a plain name");
    }

    // SEARCH_DEFINITIONS
    CheckIntegers(db, "SEARCH_DEFINITIONS", {"ID", "CAPTION_ID", "USE_FIXED_DEPTH", "MIDDLE_DEPTH", "SOLVE_DEPTH", "TIME_TO_USE"});
    int fixedLevels = 0;
    for (const TRow& r : db.Rows("SELECT ID, CAPTION_ID, USE_FIXED_DEPTH, MIDDLE_DEPTH, SOLVE_DEPTH, TIME_TO_USE FROM SEARCH_DEFINITIONS")) {
        const std::string where = "SEARCH_DEFINITIONS row " + std::to_string(r[0].Int);
        facts.CaptionIds.insert(static_cast<int>(r[1].Int));
        // Only USE_FIXED_DEPTH = 1 marks a fixed level. Any other value is treated as timed and
        // needs TIME_TO_USE instead.
        if (r[2].Int == 1) {
            ++fixedLevels;
            if (r[3].Int < 1 || r[3].Int > 60) Fail(db.Name, where + ": MIDDLE_DEPTH must be 1..60");
            if (r[4].Int < 0 || r[4].Int > 60) Fail(db.Name, where + ": SOLVE_DEPTH must be 0..60");
        } else if (r[5].Int <= 0 || r[5].Int > 24LL * 3600 * 1000) {
            Fail(db.Name, where + ": a timed level needs TIME_TO_USE of 1 ms to 24 hours");
        }
    }
    // The learning and the improve-book dialog search with the last fixed level.
    if (fixedLevels == 0) Fail(db.Name, "SEARCH_DEFINITIONS has no fixed-depth level");

    // HASH_OPTIONS
    CheckIntegers(db, "HASH_OPTIONS", {"ID", "CAPTION_ID"});
    for (const TRow& r : db.Rows("SELECT ID, NAME, BIGNESS, CAPTION_ID FROM HASH_OPTIONS")) {
        const std::string where = "HASH_OPTIONS row " + std::to_string(r[0].Int);
        facts.CaptionIds.insert(static_cast<int>(r[3].Int));
        CheckText(db.Name + ": " + where + " NAME", r[1].Text, 30);
        // Real holds the numeric value for both INTEGER and FLOAT cells, so BIGNESS may be stored
        // either way.
        if ((r[2].Type != SQLITE_FLOAT && r[2].Type != SQLITE_INTEGER) || !IsValidHashBigness(r[2].Real))
            Fail(db.Name, where + ": BIGNESS must be a power of two from 10 to 28");
    }

    // BOOK_RANDOMNESS
    CheckIntegers(db, "BOOK_RANDOMNESS", {"ID", "CAPTION_ID", "STONES"});
    for (const TRow& r : db.Rows("SELECT ID, CAPTION_ID, CAPTION, STONES FROM BOOK_RANDOMNESS")) {
        const std::string where = "BOOK_RANDOMNESS row " + std::to_string(r[0].Int);
        facts.CaptionIds.insert(static_cast<int>(r[1].Int));
        CheckText(db.Name + ": " + where + " CAPTION", r[2].Text, MaxCaptionLength);
        if (r[3].Int < 0 || r[3].Int > 64) Fail(db.Name, where + ": STONES must be 0..64");
    }

    // ENGINE_BOOKS
    CheckIntegers(db, "ENGINE_BOOKS", {"ENGINE_ID", "SEARCH_ID"});
    for (const TRow& r : db.Rows("SELECT ENGINE_ID, SEARCH_ID, BOOK_NAME FROM ENGINE_BOOKS")) {
        const std::string where = "ENGINE_BOOKS row (" + std::to_string(r[0].Int) + ", " + std::to_string(r[1].Int) + ")";
        // The type test comes first, so a NULL or number cannot pass as a name just because it is
        // empty text.
        if (r[2].Type != SQLITE_TEXT || !IsPlainBookName(r[2].Text))
            Fail(db.Name, where + ": BOOK_NAME " + Quoted(r[2].Text) +
                              " is not a plain name (not empty, no path separator, no \"..\", no control character)");
        CheckText(db.Name + ": " + where + " BOOK_NAME", r[2].Text, 255);
    }

    // USER_OPTIONS: the one row WriteSettingsRow wrote, in the program's ranges.
    std::vector<std::string> options;
    // options follows the order of SettingRules, so result column i + 1 always belongs to
    // SettingRules[i].
    for (const TSettingRule& rule : SettingRules) options.emplace_back(rule.Column);
    CheckIntegers(db, "USER_OPTIONS", options);
    std::string sql = "SELECT ID";
    for (const auto& c : options) sql += ", " + c;
    const auto users = db.Rows(sql + " FROM USER_OPTIONS");
    if (users.size() != 1) Fail(db.Name, "USER_OPTIONS must hold exactly one row, it holds " + std::to_string(users.size()));
    const TRow& u = users[0];
    for (std::size_t i = 0; i < options.size(); ++i)
        if (u[i + 1].Int < SettingRules[i].Min || u[i + 1].Int > SettingRules[i].Max)
            Fail(db.Name, "USER_OPTIONS." + options[i] + " must be a whole number from " +
                              std::to_string(SettingRules[i].Min) + " to " + std::to_string(SettingRules[i].Max));
    const auto value = [&](std::string_view column) {
        // The rule's position in SettingRules, plus 1 for the ID column, gives its column in the
        // row.
        return u[static_cast<std::size_t>(FindSettingRule(column) - SettingRules) + 1].Int;
    };
    if (value("LANGUAGE_ID") < LanguageEnglish || value("LANGUAGE_ID") > LanguageGreek)
        Fail(db.Name, "USER_OPTIONS.LANGUAGE_ID must be 1, 2 or 3");
    // BuildDatabases checks afterwards that Skins.qdb holds a skin with this id.
    facts.SkinId = static_cast<int>(value("SKIN_ID"));
    return facts;
}

// The settings row holds the values the program ships with, which it also
// takes in place of a stored value it cannot use: they have one home, the
// program's rules, and the SQL leaves the table empty.
void WriteSettingsRow(TDatabase& db)
{
    // count(*) always returns exactly one row, so at(0) has a row to read.
    const auto rows = db.Rows("SELECT count(*) FROM USER_OPTIONS");
    if (rows.at(0)[0].Int != 0)
        Fail(db.Name, "USER_OPTIONS must be left empty by the SQL: its row is written from the program's shipped "
                      "values (SettingRules in DataRules.h)");
    std::string columns, marks;
    std::vector<TDatabase::TParam> values;
    // Builds the column list and the placeholders in step. For two rules A and B this gives "(A,
    // B) VALUES (?, ?)", bound to their shipped values in the same order.
    for (const TSettingRule& rule : SettingRules) {
        columns += (columns.empty() ? "" : ", ") + std::string(rule.Column);
        marks += marks.empty() ? "?" : ", ?";
        values.push_back(Int(rule.Shipped));
    }
    db.Query("INSERT INTO USER_OPTIONS (" + columns + ") VALUES (" + marks + ")", values, [](const TRow&) {});
}

int CheckLanguages(TDatabase& db, const TKelvarisFacts& kelvaris)
{
    CheckIntegers(db, "LANGUAGE_CAPTIONS", {"ID", "LANGUAGE_ID"});
    // If an id and language pair appears twice, the row read last is kept.
    std::map<int, std::map<int, std::string>> captions; // id -> language -> text
    for (const TRow& r : db.Rows("SELECT ID, LANGUAGE_ID, CAPTION FROM LANGUAGE_CAPTIONS")) {
        const std::string where = db.Name + ": caption " + std::to_string(r[0].Int) + " in language " + std::to_string(r[1].Int);
        if (r[1].Int < LanguageEnglish || r[1].Int > LanguageGreek) Fail(where, "has no such language (1, 2 or 3)");
        if (r[2].Type != SQLITE_TEXT) Fail(where, "is not a text");
        CheckText(where, r[2].Text, MaxCaptionLength);
        captions[static_cast<int>(r[0].Int)][static_cast<int>(r[1].Int)] = r[2].Text;
    }
    // Every caption id found must have a text in each of the three languages. This also makes the
    // at(LanguageEnglish) calls below safe from throwing.
    for (const auto& [id, texts] : captions)
        for (int lang = LanguageEnglish; lang <= LanguageGreek; ++lang)
            if (!texts.count(lang))
                Fail(db.Name, "caption " + std::to_string(id) + " has no text in language " + std::to_string(lang));
    for (const TCaptionDesign& c : ProgramCaptions) {
        const auto it = captions.find(c.Id);
        if (it == captions.end()) Fail(db.Name, "caption " + std::to_string(c.Id) + ", which the program shows, is missing");
        // A null DesignText skips the comparison of the English text. The caption must still
        // exist.
        if (c.DesignText && it->second.at(LanguageEnglish) != c.DesignText)
            Fail(db.Name, "English caption " + std::to_string(c.Id) + " is " + Quoted(it->second.at(LanguageEnglish)) +
                              ", the program's design text is " + Quoted(c.DesignText));
    }
    for (int id : kelvaris.CaptionIds)
        if (!captions.count(id))
            Fail(db.Name, "caption " + std::to_string(id) + ", a menu text of \"Kelvaris.qdb\", is missing");
    // Returns the number of distinct caption ids, not the number of rows.
    return static_cast<int>(captions.size());
}

bool HasMagic(const std::vector<uint8_t>& bytes, std::initializer_list<uint8_t> magic)
{
    // The file must be longer than its signature, so a file that holds only the signature is
    // refused.
    return bytes.size() > magic.size() && std::equal(magic.begin(), magic.end(), bytes.begin());
}

std::vector<uint8_t> ReadJpeg(const fs::path& file)
{
    auto bytes = ReadBytes(file);
    if (!HasMagic(bytes, {0xFF, 0xD8, 0xFF})) Fail(file.string(), "is not a JPEG picture");
    return bytes;
}

std::vector<uint8_t> ReadPng(const fs::path& file)
{
    auto bytes = ReadBytes(file);
    if (!HasMagic(bytes, {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A})) Fail(file.string(), "is not a PNG picture");
    return bytes;
}

// Blank lines and lines starting with '#' or ';' are skipped. Each line is split at its first '='
// with no trimming, so "name = x" gives the key "name ". A repeated key keeps its last value.
std::map<std::string, std::string> ReadIni(const fs::path& file)
{
    std::map<std::string, std::string> values;
    std::istringstream in(ReadText(file));
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#' || line[0] == ';') continue;
        const auto eq = line.find('=');
        if (eq == std::string::npos) Fail(file.string(), "line " + Quoted(line) + " is not key=value");
        values[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return values;
}

int IniInt(const std::map<std::string, std::string>& ini, const fs::path& file, const std::string& key, int lo, int hi)
{
    const auto it = ini.find(key);
    if (it == ini.end()) Fail(file.string(), "has no " + key + "=");
    try {
        std::size_t used = 0;
        // used must cover the whole value, so "12x" fails. A value that is not a number, or is out
        // of the int range, throws, lands in the catch and gets the same message.
        const int v = std::stoi(it->second, &used);
        if (used == it->second.size() && v >= lo && v <= hi) return v;
    } catch (const std::exception&) {
    }
    Fail(file.string(), key + "=" + it->second + " must be a number from " + std::to_string(lo) + " to " + std::to_string(hi));
}

std::string FrameName(const char* prefix, int n)
{
    char buf[32];
    // For example, the prefix "anim_" and n = 3 give "anim_03.png".
    std::snprintf(buf, sizeof buf, "%s%02d.png", prefix, n);
    return buf;
}

// skins.txt, when present, fixes the order and so the ids; empty lines in it are skipped.
// Otherwise the subfolder names are sorted so the ids do not depend on the order the directory
// returns.
std::vector<std::string> SkinKeys(const fs::path& dir)
{
    std::vector<std::string> keys;
    const fs::path list = dir / "skins.txt";
    if (fs::exists(list)) {
        std::istringstream in(ReadText(list));
        std::string line;
        while (std::getline(in, line)) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (!line.empty()) keys.push_back(line);
        }
    } else {
        for (const auto& entry : fs::directory_iterator(dir))
            if (entry.is_directory()) keys.push_back(entry.path().filename().string());
        std::sort(keys.begin(), keys.end());
    }
    return keys;
}

// Ids are 1, 2, … in key order, and the same id is used in every skin table. All inserts share one
// transaction. A failure throws with the transaction still open, and BuildDatabases then deletes
// the file.
int FillSkins(TDatabase& db, const fs::path& dir)
{
    const auto keys = SkinKeys(dir);
    int id = 0;
    db.Exec("BEGIN");
    for (const std::string& key : keys) {
        ++id;
        // The id is counted before the name check, so the ids stay tied to the key's position in
        // the list.
        if (!IsPlainBookName(key)) Fail((dir / "skins.txt").string(), "skin key " + Quoted(key) + " is not a plain name");
        const fs::path folder = dir / key;
        const fs::path iniFile = folder / "skin.ini";
        const auto ini = ReadIni(iniFile);
        const auto name = ini.find("name");
        if (name == ini.end()) Fail(iniFile.string(), "has no name=");
        CheckText(iniFile.string() + ": name", name->second, 30);
        const int factor = IniInt(ini, iniFile, "factor", MinStoneFactor, MaxStoneFactor);
        const int animation = IniInt(ini, iniFile, "animation", 0, 1);
        const int shadows = IniInt(ini, iniFile, "shadows", 0, 1);

        const std::string sheet = ReadText(folder / "style.qss");
        if (Utf8Length(sheet) < 0) Fail((folder / "style.qss").string(), "is not valid UTF-8");
        // The program refuses a sheet that is empty, sets no frame size or one out of its
        // range, names a file or sets another property.
        try {
            CheckSkinStyleSheet(sheet);
        } catch (const std::exception& e) {
            Fail((folder / "style.qss").string(), e.what());
        }

        db.Query("INSERT INTO BOARD_SKINS (ID, FILENAME, BOARD_8x8, BOARD_10x10, BOARD_OCTAGON) VALUES (?, ?, ?, ?, ?)",
                 {Int(id), Text(key), Blob(ReadJpeg(folder / "board_8x8.jpg")), Blob(ReadJpeg(folder / "board_10x10.jpg")),
                  Blob(ReadJpeg(folder / "board_octagon.jpg"))},
                 [](const TRow&) {});

        int frames = 0;
        // Frames are numbered from 00 without gaps. The first missing number ends the sequence, so
        // frames after a gap are not stored.
        while (fs::exists(folder / FrameName("anim_", frames))) {
            const fs::path shadowFile = folder / FrameName("anim_shadow_", frames);
            const bool hasShadow = fs::exists(shadowFile);
            // Shadow frames are required only with shadows=1. Otherwise a missing one is stored as
            // NULL.
            if (shadows && !hasShadow) Fail(shadowFile.string(), "is missing, and the skin has shadows=1");
            db.Query("INSERT INTO ANIMATIONS (ID, COUNTER, IMAGE, SHADOW_IMAGE) VALUES (?, ?, ?, ?)",
                     {Int(id), Int(frames), Blob(ReadPng(folder / FrameName("anim_", frames))),
                      hasShadow ? Blob(ReadPng(shadowFile)) : Null()},
                     [](const TRow&) {});
            ++frames;
        }
        // White to black needs a first and a last picture at least.
        if (animation && frames < 2) Fail(iniFile.string(), "says animation=1, but fewer than two anim_NN.png exist");

        db.Query("INSERT INTO STONES (ID, ANIMATION, SHADOWS, ANIMATION_ID, WHITE, BLACK, WHITE_SHADOW, BLACK_SHADOW) "
                 "VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
                 {Int(id), Int(animation), Int(shadows), Int(id), Blob(ReadPng(folder / "white.png")),
                  Blob(ReadPng(folder / "black.png")), Blob(ReadPng(folder / "white_shadow.png")),
                  Blob(ReadPng(folder / "black_shadow.png"))},
                 [](const TRow&) {});
        // The style sheet is stored compressed, only after CheckSkinStyleSheet has accepted it.
        db.Query("INSERT INTO SKINS (ID, NAME, BOARD_SKIN_ID, STONES_ID, SKIN, FACTOR) VALUES (?, ?, ?, ?, ?, ?)",
                 {Int(id), Text(name->second), Int(id), Int(id), Blob(CompressStyleSheet(sheet)), Int(factor)},
                 [](const TRow&) {});
    }
    db.Exec("COMMIT");
    // The check runs after COMMIT so it sees every row of every skin.
    CheckForeignKeys(db);
    // After the loop, id equals the number of skins written.
    return id;
}

} // namespace

TBuildReport BuildDatabases(const TBuildOptions& options)
{
    TBuildReport report;
    fs::create_directories(options.OutDir);
    struct TTarget {
        const char* Name;
        fs::path Tmp;
    };
    // Names and order are fixed. The catch below and the final rename both walk this same array.
    TTarget targets[] = {{"Kelvaris", {}}, {"Languages", {}}, {"Skins", {}}};
    for (auto& t : targets) t.Tmp = options.OutDir / (std::string(t.Name) + ".qdb.tmp");
    auto removeTemporaries = [&] {
        std::error_code ec;
        for (auto& t : targets) fs::remove(t.Tmp, ec);
    };

    try {
        // The objects live inside the try block. When it unwinds, their destructors close the
        // handles before the catch deletes the files.
        TDatabase kelvaris(targets[0].Tmp, "Kelvaris.qdb");
        kelvaris.ExecFile(options.SqlDir / "Kelvaris.schema.sql");
        kelvaris.ExecFile(options.SqlDir / "Kelvaris.rows.sql");
        // The settings row must exist before CheckKelvaris, which requires exactly one
        // USER_OPTIONS row.
        WriteSettingsRow(kelvaris);
        const TKelvarisFacts facts = CheckKelvaris(kelvaris);
        kelvaris.Close();

        TDatabase languages(targets[1].Tmp, "Languages.qdb");
        languages.ExecFile(options.SqlDir / "Languages.schema.sql");
        languages.ExecFile(options.SqlDir / "Languages.rows.sql");
        // Uses the caption ids gathered from Kelvaris, so the Kelvaris step must come first.
        report.Captions = CheckLanguages(languages, facts);
        languages.Close();

        TDatabase skins(targets[2].Tmp, "Skins.qdb");
        skins.ExecFile(options.SqlDir / "Skins.schema.sql");
        // Without a skins folder, Skins.qdb keeps only its schema, and the report flags this
        // instead of failing.
        if (!options.SkinsDir.empty() && fs::is_directory(options.SkinsDir)) {
            report.Skins = FillSkins(skins, options.SkinsDir);
            if (report.Skins == 0) Fail(options.SkinsDir.string(), "holds no skin");
            if (skins.Rows("SELECT ID FROM SKINS WHERE ID = " + std::to_string(facts.SkinId)).empty())
                Fail("Kelvaris.qdb", "USER_OPTIONS.SKIN_ID " + std::to_string(facts.SkinId) + " names no skin");
        } else {
            report.SkinsMissing = true;
        }
        skins.Close();
    } catch (...) {
        removeTemporaries();
        throw;
    }

    // Renaming happens only after all three builds pass, replacing any earlier .qdb files of the
    // same names.
    for (auto& t : targets) fs::rename(t.Tmp, options.OutDir / (std::string(t.Name) + ".qdb"));
    fs::create_directories(options.OutDir / "books");
    return report;
}

} // namespace kelvaris::databuild
