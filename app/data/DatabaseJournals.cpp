#include "DatabaseJournals.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <array>
#include <cerrno>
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
    struct stat st {};
    if (::lstat(name.constData(), &st) != 0) return TFound::Nothing;
    if (S_ISREG(st.st_mode)) return TFound::File;
    if (S_ISLNK(st.st_mode)) {
        std::array<char, 4096> link{};
        const ssize_t n = ::readlink(name.constData(), link.data(), link.size());
        there = n > 0 ? QString("a link to %1").arg(QFile::decodeName(QByteArray(link.data(), n)))
                      : QStringLiteral("a link");
        struct stat to {};
        if (::stat(name.constData(), &to) != 0 && errno == ENOENT) there += QStringLiteral(", which does not exist");
    } else if (S_ISDIR(st.st_mode)) {
        there = QStringLiteral("a directory");
    } else if (S_ISFIFO(st.st_mode)) {
        there = QStringLiteral("a named pipe");
    } else if (S_ISSOCK(st.st_mode)) {
        there = QStringLiteral("a socket");
    } else if (S_ISBLK(st.st_mode)) {
        there = QStringLiteral("a block device");
    } else if (S_ISCHR(st.st_mode)) {
        there = QStringLiteral("a character device");
    } else {
        there = QStringLiteral("no regular file");
    }
    return TFound::Other;
}

} // namespace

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
