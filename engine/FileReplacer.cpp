/*
 * Writes a file whole or not at all: the constructor makes a fresh regular temporary file beside
 * the target, Write appends to it, and Commit flushes, closes and renames it over the target.
 * Until Commit has renamed it, the Created flag makes the destructor remove the temporary file, so
 * a failed or abandoned save leaves the target as it was.
 */
#include "FileReplacer.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kelvaris {

namespace {

// Names the kind of file for the error messages; the constructor calls it only for a mode that is
// not a regular file.
const char* KindOf(mode_t mode)
{
    if (S_ISLNK(mode)) return "a symbolic link";
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISFIFO(mode)) return "a named pipe";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    return "something that is not a file";
}

} // namespace

TFileReplacer::TFileReplacer(std::filesystem::path file) : File(std::move(file)), Temp(File.string() + ".tmp")
{
    const std::string create = "cannot create " + Temp.string();
    struct stat st {};
    if (::lstat(Temp.c_str(), &st) == 0) {
        // Left by a save that did not finish: ours to remove. Anything else
        // was put there by someone else and is theirs.
        if (!S_ISREG(st.st_mode))
            throw std::runtime_error(create + ": there is " + KindOf(st.st_mode) + " of that name");
        // ENOENT is tolerated because the file may disappear between lstat and unlink.
        if (::unlink(Temp.c_str()) != 0 && errno != ENOENT) Fail(create, errno);
    } else if (errno != ENOENT) {
        Fail(create, errno);
    }
    // Exclusive: whatever appeared at the name meanwhile makes this fail
    // instead of being followed or opened.
    Fd = ::open(Temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
    if (Fd < 0) Fail(create, errno);
    // Checks the type of the descriptor itself, not of the name, so the test applies to exactly
    // what was opened.
    const int error = ::fstat(Fd, &st) != 0 ? errno : 0;
    if (error == 0 && S_ISREG(st.st_mode)) {
        Created = true;
        return;
    }
    // The destructor does not run for a constructor that throws.
    ::close(Fd);
    ::unlink(Temp.c_str());
    if (error != 0) Fail(create, error);
    throw std::runtime_error(create + ": it is " + KindOf(st.st_mode));
}

TFileReplacer::~TFileReplacer()
{
    if (Fd >= 0) ::close(Fd);
    if (Created) ::unlink(Temp.c_str());
}

void TFileReplacer::Fail(const std::string& what, int error)
{
    throw std::runtime_error(what + ": " + std::strerror(error));
}

void TFileReplacer::Write(const void* data, std::size_t size)
{
    const auto* bytes = static_cast<const char*>(data);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(Fd, bytes + done, size - done);
        // An interrupted write is retried; a write of zero bytes would otherwise loop forever, so
        // it fails with EIO instead.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) Fail("cannot write " + Temp.string(), n < 0 ? errno : EIO);
        done += static_cast<std::size_t>(n);
    }
}

void TFileReplacer::Commit()
{
    if (::fsync(Fd) != 0) Fail("cannot write " + Temp.string(), errno);
    const int fd = Fd;
    // Fd is cleared before close so that the destructor never closes this descriptor a second
    // time, whether close succeeds or fails.
    Fd = -1;
    if (::close(fd) != 0) Fail("cannot write " + Temp.string(), errno);
    if (::rename(Temp.c_str(), File.c_str()) != 0) Fail("cannot replace " + File.string(), errno);
    // Reached only after a successful rename: if any step above throws, Created stays true and the
    // destructor removes the temporary file.
    Created = false;
}

void ReplaceFile(const std::filesystem::path& file, const void* data, std::size_t size)
{
    TFileReplacer out(file);
    out.Write(data, size);
    out.Commit();
}

} // namespace kelvaris
