// A guard for a call that might wait on a named pipe for ever: once a
// generous bound has passed, a thread of its own opens and closes every
// named pipe of the list, over and over until the guard ends, which frees an
// open() or a read() that waits on one. The test then fails instead of
// hanging.
#pragma once

#include <QFile>
#include <QString>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kelvaris::test {

class TPipeRescue {
public:
    explicit TPipeRescue(const QStringList& pipes, std::chrono::seconds bound = std::chrono::seconds(10))
    {
        for (const QString& p : pipes) Pipes.push_back(QFile::encodeName(p).toStdString());
        Thread = std::thread([this, bound] {
            std::unique_lock lock(Mutex);
            if (Stop.wait_for(lock, bound, [this] { return Done; })) return;
            Rescued = true;
            while (!Stop.wait_for(lock, std::chrono::milliseconds(20), [this] { return Done; }))
                for (const std::string& p : Pipes) {
                    struct stat st {};
                    if (::lstat(p.c_str(), &st) != 0 || !S_ISFIFO(st.st_mode)) continue;
                    // Never waits on Linux; a waiting reader wakes and then reads the end.
                    const int fd = ::open(p.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
                    if (fd >= 0) ::close(fd);
                }
        });
    }
    ~TPipeRescue() { End(); }
    TPipeRescue(const TPipeRescue&) = delete;
    TPipeRescue& operator=(const TPipeRescue&) = delete;

    // Ends the guard; true when it had to free a call.
    bool End()
    {
        {
            std::lock_guard lock(Mutex);
            Done = true;
        }
        Stop.notify_all();
        if (Thread.joinable()) Thread.join();
        return Rescued;
    }

private:
    std::vector<std::string> Pipes;
    std::mutex Mutex;
    std::condition_variable Stop;
    bool Done = false;
    std::atomic<bool> Rescued = false;
    std::thread Thread;
};

} // namespace kelvaris::test
