// The application object: every exception that reaches the event loop is
// shown in the program's message window, and the program goes on.
#pragma once

#include <QApplication>

#include <exception>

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

// "Exception : " + the message, shown modally in a message window owned by
// the main window when there is one.
void ShowException(const std::exception& e);
void ShowExceptionText(const QString& message);

} // namespace kelvaris
