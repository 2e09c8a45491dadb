// The application object: every exception that reaches the event loop is
// shown in the program's message window, and the program goes on. It gives
// every window the program's icon, and judges every program skin by the
// program's dialogs.
#pragma once

#include <QApplication>

#include <exception>
#include <utility>

namespace kelvaris {

class TKelvarisApplication : public QApplication {
    Q_OBJECT
public:
    TKelvarisApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;

    // Off, exceptions pass on to whoever sent the event (the tests' own
    // checks); on, they end in the message window.
    static inline bool ShowsExceptions = true;
};

// Hands an exception to the error handler: shown in the message window, or
// thrown on when the handler is off (ShowsExceptions).
void HandleException(std::exception_ptr e);

// Runs work and hands an exception it throws to the error handler at once,
// so that it never unwinds through Qt's own frames, which do not clean up
// behind it. The program's slots and event handlers run their work so.
template <class F>
void RunGuarded(F&& work)
{
    try {
        std::forward<F>(work)();
    } catch (...) {
        HandleException(std::current_exception());
    }
}

// "Exception : " + the message, shown modally in a message window owned by
// the main window when there is one.
void ShowException(const std::exception& e);
void ShowExceptionText(const QString& message);

} // namespace kelvaris
