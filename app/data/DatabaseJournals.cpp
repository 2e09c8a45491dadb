#include "DatabaseJournals.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <array>
#include <cstring>
#include <stdexcept>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kelvaris {

namespace {

struct TJournal {
    const char* Suffix;
    const char* What;
};

// In the order of TDatabaseJournals::Names.
const TJournal Journals[] = {{"-journal", "journal"}, {"-wal", "write-ahead log"}, {"-shm", "shared-memory index"}};
enum { Journal, Log, Index };

// A database whose header says that it keeps a write-ahead log (file
// format versions 2). Opened without waiting: the name was a regular file
// a moment ago, but need not be now.
bool AsksForLog(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return false;
    std::array<unsigned char, 20> header{};
    struct stat st {};
    const bool read = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
                      ::pread(fd, header.data(), header.size(), 0) == static_cast<ssize_t>(header.size());
    ::close(fd);
    return read && std::memcmp(header.data(), "SQLite format 3", 16) == 0 && (header[18] == 2 || header[19] == 2);
}

// What stands at name; there names it when it is neither nothing nor a
// regular file. A name that cannot be looked at is left to SQLite, which
// meets the same failure.
enum class TFound { Nothing, File, Other };

TFound Look(const QByteArray& name, QString& there)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::file_type type = fs::symlink_status(name.constData(), ec).type();
    if (type == fs::file_type::not_found || type == fs::file_type::none) return TFound::Nothing;
    if (type == fs::file_type::regular) return TFound::File;
    if (type == fs::file_type::symlink) {
        const fs::path to = fs::read_symlink(name.constData(), ec);
        there = ec ? QStringLiteral("a link") : QString("a link to %1").arg(QFile::decodeName(to.c_str()));
        if (fs::status(name.constData(), ec).type() == fs::file_type::not_found)
            there += QStringLiteral(", which does not exist");
    } else {
        there = EntryKind(type);
    }
    return TFound::Other;
}

} // namespace

QString EntryKind(std::filesystem::file_type type)
{
    using std::filesystem::file_type;
    switch (type) {
    case file_type::directory: return QStringLiteral("a directory");
    case file_type::fifo: return QStringLiteral("a named pipe");
    case file_type::socket: return QStringLiteral("a socket");
    case file_type::block: return QStringLiteral("a block device");
    case file_type::character: return QStringLiteral("a character device");
    default: return QStringLiteral("no regular file");
    }
}

TDatabaseJournals::TDatabaseJournals(QString file, QString directory, const QString& sqliteFile)
    : File(std::move(file)), Directory(std::move(directory)), Base(sqliteFile), WalHeader(AsksForLog(sqliteFile))
{
    // Beside the database's own name the names speak for themselves; beside
    // the file a link there leads to, the whole path is said.
    const QString folder = QFileInfo(Base).absolutePath();
    if (folder == QDir(Directory).absolutePath() || folder == QDir(Directory).canonicalPath())
        Shown = QFileInfo(Base).fileName();
    else
        Shown = Base;
    for (std::size_t i = 0; i < Names.size(); ++i) Names[i] = QFile::encodeName(Base + QLatin1String(Journals[i].Suffix));
}

QString TDatabaseJournals::Unfit() const
{
    QString there;
    auto unfit = [&](int i) {
        const TFound found = Look(Names[static_cast<std::size_t>(i)], there);
        if (found == TFound::Other)
            there = QString("The %1 \"%2\" of the database \"%3\" in %4 is %5, not a file")
                        .arg(QLatin1String(Journals[i].What), Shown + QLatin1String(Journals[i].Suffix), File,
                             Directory, there);
        return found;
    };
    if (unfit(Journal) == TFound::Other) return there;
    const TFound log = unfit(Log);
    if (log == TFound::Other) return there;
    // SQLite opens the index only with the log: a file there then, or a
    // header that asks for one (the log is made at the first read).
    if ((log == TFound::File || WalHeader) && unfit(Index) == TFound::Other) return there;
    return {};
}

void TDatabaseJournals::Check() const
{
    const QString message = Unfit();
    if (!message.isEmpty()) throw std::runtime_error(message.toStdString());
}

} // namespace kelvaris
