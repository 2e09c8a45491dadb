// Waiting in a test for what the event loop delivers.
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>

#include <functional>

namespace kelvaris::test {

// Runs the test thread's event loop until done() or the time is up.
inline bool PumpUntil(const std::function<bool()>& done, int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > timeoutMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

} // namespace kelvaris::test
