#include "FolderLock.h"

#include <cerrno>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace kelvaris {

TFolderLock::TFolderLock(const std::filesystem::path& folder)
{
    // The lock belongs to this open of the folder: closed, at the latest
    // when the process ends, it is free again. Not handed to programs
    // started from here.
    Fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (Fd < 0) {
        const int error = errno;
        throw std::runtime_error("cannot lock the folder " + folder.string() + ": " + std::strerror(error));
    }
    int result;
    do result = ::flock(Fd, LOCK_EX | LOCK_NB);
    while (result != 0 && errno == EINTR);
    if (result == 0) return;
    const int error = errno;
    ::close(Fd);
    if (error == EWOULDBLOCK) throw TFolderInUse("the folder " + folder.string() + " is in use");
    throw std::runtime_error("cannot lock the folder " + folder.string() + ": " + std::strerror(error));
}

TFolderLock::~TFolderLock() { ::close(Fd); }

} // namespace kelvaris
