// A temporary current directory holding copies of the built databases, with
// direct SQLite access to change a copy before the program opens it.
#pragma once

#include <QDir>
#include <QString>
#include <QTemporaryDir>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

// Readable QString values in test failures.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace kelvaris::test {

class TDataDir {
public:
    // Copies the three built .qdb files and makes the copy the current directory.
    TDataDir();
    ~TDataDir();
    TDataDir(const TDataDir&) = delete;
    TDataDir& operator=(const TDataDir&) = delete;

    QString Path() const { return Dir.path(); }
    QString File(const QString& name) const { return QDir(Dir.path()).filePath(name); }

    // Runs SQL on one of the copies ("Kelvaris.qdb", ...); fails the test on an error.
    void Exec(const QString& file, const std::string& sql) const;
    // Rows of a query, every value as text (blobs as their bytes, NULL as "<null>").
    std::vector<std::vector<std::string>> Rows(const QString& file, const std::string& sql) const;
    std::string Value(const QString& file, const std::string& sql) const;
    // Every row of every table except those named, for comparing before and after.
    std::string Dump(const QString& file, const std::vector<std::string>& except = {}) const;

private:
    QTemporaryDir Dir;
    QString OldCurrent;
};

// Rows of a query on any SQLite file, every value as text (blobs as their
// bytes, NULL as "<null>").
std::vector<std::vector<std::string>> SqlRows(const QString& path, const std::string& sql);

// Bytes as upper-case hexadecimal digits, for a blob literal in SQL.
inline std::string Hex(const std::vector<uint8_t>& bytes)
{
    static const char* digits = "0123456789ABCDEF";
    std::string s;
    for (uint8_t b : bytes) {
        s += digits[b >> 4];
        s += digits[b & 15];
    }
    return s;
}

// Where the build put the databases and where their SQL sources are.
QString BuiltDataDir();
QString SqlSourceDir();

} // namespace kelvaris::test
