// Keeps a second holder out of a folder while one uses it: an advisory lock
// on the folder itself. It makes no file that could be left behind or stood
// in for, and the system frees it when its holder ends, however it ends.
#pragma once

#include <filesystem>
#include <stdexcept>

namespace kelvaris {

// Another open of the folder, in this process or another, holds the lock.
struct TFolderInUse : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class TFolderLock {
public:
    // Takes the lock at once or not at all, never waiting. Throws
    // TFolderInUse when it is held, std::runtime_error when the folder
    // cannot be opened or locked; either message names the folder.
    explicit TFolderLock(const std::filesystem::path& folder);
    // Frees it.
    ~TFolderLock();
    TFolderLock(const TFolderLock&) = delete;
    TFolderLock& operator=(const TFolderLock&) = delete;

private:
    int Fd = -1;
};

} // namespace kelvaris
