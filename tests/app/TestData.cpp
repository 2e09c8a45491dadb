/*
 * Copies the three built databases into a temporary directory, makes them writable and moves the
 * current directory there until the object is destroyed. Exec, Rows, Value and Dump each open
 * their own read-write connection to the named copy, so no connection outlives a call. Rows
 * returns every cell as raw bytes, with NULL as "<null>", and Value and Dump are built on it.
 */
#include "TestData.h"

#include <QFile>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <stdexcept>

namespace kelvaris::test {

QString BuiltDataDir() { return QStringLiteral(KELVARIS_DATA_DIR); }
QString SqlSourceDir() { return QStringLiteral(KELVARIS_SQL_DIR); }

// The old current directory is saved first so the destructor can go back to it.
TDataDir::TDataDir() : OldCurrent(QDir::currentPath())
{
    if (!Dir.isValid()) throw std::runtime_error("no temporary directory");
    for (const char* name : {"Kelvaris.qdb", "Languages.qdb", "Skins.qdb"}) {
        const QString from = QDir(BuiltDataDir()).filePath(name);
        if (!QFile::copy(from, File(name))) throw std::runtime_error("cannot copy " + from.toStdString());
        // Copies of read-only files stay read-only; the tests change them.
        QFile::setPermissions(File(name), QFile::ReadOwner | QFile::WriteOwner);
    }
    // This runs only after all three copies succeed, so a throw above leaves the current directory
    // unchanged.
    QDir::setCurrent(Dir.path());
}

TDataDir::~TDataDir() { QDir::setCurrent(OldCurrent); }

namespace {

struct TConnection {
    explicit TConnection(const QString& path)
    {
        // Without SQLITE_OPEN_CREATE, a missing file fails here instead of becoming an empty
        // database.
        if (sqlite3_open_v2(path.toUtf8().constData(), &Db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
            throw std::runtime_error("cannot open " + path.toStdString());
    }
    ~TConnection() { sqlite3_close(Db); }
    sqlite3* Db = nullptr;
};

} // namespace

void TDataDir::Exec(const QString& file, const std::string& sql) const
{
    TConnection c(File(file));
    char* error = nullptr;
    const int rc = sqlite3_exec(c.Db, sql.c_str(), nullptr, nullptr, &error);
    // The text is copied before sqlite3_free releases it.
    const std::string message = error ? error : "";
    sqlite3_free(error);
    // The assertion ends only Exec, not the calling test, which goes on after the failure is
    // recorded.
    ASSERT_EQ(rc, SQLITE_OK) << sql << ": " << message;
}

std::vector<std::vector<std::string>> TDataDir::Rows(const QString& file, const std::string& sql) const
{
    return SqlRows(File(file), sql);
}

std::vector<std::vector<std::string>> SqlRows(const QString& path, const std::string& sql)
{
    TConnection c(path);
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(c.Db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK)
        throw std::runtime_error(sql + ": " + sqlite3_errmsg(c.Db));
    std::vector<std::vector<std::string>> rows;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        std::vector<std::string> row;
        for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
            if (sqlite3_column_type(stmt, i) == SQLITE_NULL) {
                row.emplace_back("<null>");
                continue;
            }
            // Reading as a blob with an explicit length keeps embedded zero bytes. Numbers come
            // back in their text form, and an empty blob's null pointer gives "".
            const auto* p = static_cast<const char*>(sqlite3_column_blob(stmt, i));
            row.emplace_back(p ? p : "", static_cast<std::size_t>(sqlite3_column_bytes(stmt, i)));
        }
        rows.push_back(std::move(row));
    }
    sqlite3_finalize(stmt);
    return rows;
}

std::string TDataDir::Value(const QString& file, const std::string& sql) const
{
    const auto rows = Rows(file, sql);
    return rows.empty() || rows[0].empty() ? std::string("<none>") : rows[0][0];
}

std::string TDataDir::Dump(const QString& file, const std::vector<std::string>& except) const
{
    std::string out;
    for (const auto& t : Rows(file, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name")) {
        if (std::find(except.begin(), except.end(), t[0]) != except.end()) continue;
        out += "[" + t[0] + "]\n";
        // Ordering by rowid keeps dumps comparable between calls. A row (1, 'a') becomes "1|a|".
        for (const auto& r : Rows(file, "SELECT * FROM \"" + t[0] + "\" ORDER BY rowid")) {
            for (const auto& v : r) out += v + "|";
            out += "\n";
        }
    }
    return out;
}

} // namespace kelvaris::test
