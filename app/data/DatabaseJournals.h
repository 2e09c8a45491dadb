// The files SQLite keeps beside a database under its name and a suffix: the
// rollback journal ("-journal"), and the write-ahead log ("-wal") with its
// shared-memory index ("-shm"). SQLite opens them without asking what they
// are: a named pipe at a journal's name holds it in open() for good, and a
// link or a folder there fails with a message that names neither.
#pragma once

#include <QByteArray>
#include <QString>

#include <array>
#include <filesystem>

namespace kelvaris {

// What a database's messages call an entry that is no regular file and no
// link: "a directory", "a named pipe", ...
QString EntryKind(std::filesystem::file_type type);

class TDatabaseJournals {
public:
    // file: the database's name in messages ("Kelvaris.qdb"), in directory;
    // sqliteFile: the database's path as SQLite resolved it (a link at the
    // database's name followed), to which SQLite adds the suffixes. Reads
    // whether the file's header asks for a write-ahead log.
    TDatabaseJournals(QString file, QString directory, const QString& sqliteFile);

    // The message for the first of these names at which something other
    // than a regular file stands; empty when nothing or a regular file
    // stands at each (a leftover journal is SQLite's to roll back). The
    // index counts only where the log can be used: the header asks for one,
    // or a log stands there. One lstat per name: nothing is followed or
    // opened, so it never waits.
    QString Unfit() const;
    // Throws std::runtime_error with that message.
    void Check() const;

private:
    QString File, Directory, Base;
    QString Shown; // Base as messages name it
    std::array<QByteArray, 3> Names; // journal, log, index
    bool WalHeader = false;
};

} // namespace kelvaris
