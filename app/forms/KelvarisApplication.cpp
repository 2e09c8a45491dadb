#include "KelvarisApplication.h"

#include <QMetaObject>

#include "GlobalModule_U.h"
#include "KelvarisMessage_U.h"
#include "MainForm.h"
#include "ProgramPicture.h"
#include "SkinCheck.h"

namespace kelvaris {

TKelvarisApplication::TKelvarisApplication(int& argc, char** argv) : QApplication(argc, argv)
{
    // Every window's icon, which the desktop shows in its task bar and
    // window switcher: the picture of the caption bars.
    setWindowIcon(ProgramIcon());
    // Every skin, the one the start loads included, is judged by what it
    // does to the program's dialogs before any window shows with it.
    TGlobalModule::FormsCheck = CheckDialogsUnderSkin;
}

bool TKelvarisApplication::notify(QObject* receiver, QEvent* event)
{
    if (!ShowsExceptions) return QApplication::notify(receiver, event);
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        ShowException(e);
    } catch (...) {
        ShowExceptionText(QStringLiteral("unknown error"));
    }
    return false;
}

void HandleException(std::exception_ptr e)
{
    if (!TKelvarisApplication::ShowsExceptions) std::rethrow_exception(e);
    try {
        std::rethrow_exception(e);
    } catch (const std::exception& x) {
        ShowException(x);
    } catch (...) {
        ShowExceptionText(QStringLiteral("unknown error"));
    }
}

void ShowExceptionText(const QString& message)
{
    ShowKelvarisMessage(KelvarisForm, QStringLiteral("Exception : ") + message);
}

void ShowException(const std::exception& e) { ShowExceptionText(QString::fromUtf8(e.what())); }

} // namespace kelvaris
