// What the file writers' tests look at: a folder's entries, and a call that
// might wait on a named pipe for ever.
#pragma once

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace kelvaris::test {

// Every entry under a folder with its size and a hash of its bytes; links
// as the text they hold.
inline std::map<std::string, std::string> Contents(const std::filesystem::path& folder)
{
    namespace fs = std::filesystem;
    std::map<std::string, std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(folder)) {
        const std::string name = fs::relative(e.path(), folder).string();
        if (e.is_symlink()) {
            out[name] = "-> " + fs::read_symlink(e.path()).string();
        } else if (e.is_regular_file()) {
            std::ifstream f(e.path(), std::ios::binary);
            const std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
            out[name] = std::to_string(bytes.size()) + " bytes, hash " + std::to_string(std::hash<std::string>{}(bytes));
        } else {
            out[name] = "not a file";
        }
    }
    return out;
}

// Runs f on a thread of its own and waits at most a second for it. One
// stuck on a named pipe is then freed by opening the pipes named, so that
// the test ends either way; false when it was stuck. f must not throw.
inline bool EndsWithinASecond(const std::function<void()>& f, const std::vector<std::filesystem::path>& pipes)
{
    auto done = std::async(std::launch::async, f);
    if (done.wait_for(std::chrono::seconds(1)) == std::future_status::ready) return true;
    std::vector<int> fds;
    for (const auto& p : pipes) fds.push_back(::open(p.c_str(), O_RDWR | O_NONBLOCK)); // never waits on Linux
    done.wait();
    for (int fd : fds)
        if (fd >= 0) ::close(fd);
    return false;
}

// Takes the right to write a file, or to make entries in a folder, away or
// gives it back: by its permissions, or for root, who ignores them, by the
// immutable attribute.
// False when neither can be done here.
inline bool SetWritable(const std::filesystem::path& path, bool writable)
{
    namespace fs = std::filesystem;
    if (::geteuid() != 0) {
        std::error_code ec;
        fs::permissions(path, fs::perms::owner_write, writable ? fs::perm_options::add : fs::perm_options::remove, ec);
        return !ec;
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
    if (fd < 0) return false;
    int flags = 0;
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    flags = writable ? flags & ~FS_IMMUTABLE_FL : flags | FS_IMMUTABLE_FL;
    ok = ok && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    ::close(fd);
    return ok;
}

// The error a creation in a folder made unwritable by SetWritable meets.
inline int NotWritableError() { return ::geteuid() != 0 ? EACCES : EPERM; }

} // namespace kelvaris::test
