// The program: data modules, program skin, splash, main window, event loop.
// It runs in its data folder: the databases, evaluation folders and books
// are found in the current directory.
#include <QCoreApplication>
#include <QDir>
#include <QRegularExpression>
#include <QStringList>
#include <QtGlobal>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <utility>
#include <vector>

#include "FolderLock.h"
#include "KelvarisApplication.h"
#include "MainForm.h"
#include "Platform.h"
#include "Random.h"
#include "SplashScreen_U.h"
#include "StartUp.h"

namespace {

bool Empty(const char* name)
{
    const char* v = std::getenv(name);
    return !v || !*v;
}

// What Qt says while it starts its platform plugin, held back: when no
// display can be opened it aborts after a page of plugin advice, and the
// user gets one line of ours instead.
QtMessageHandler QtHandler = nullptr;
std::vector<std::pair<QtMsgType, QString>> HeldBack;

// The plugins QT_QPA_PLATFORM asked for that Qt did not find, as its
// warnings name them; empty when it found them all.
QStringList PluginsNotFound()
{
    static const QRegularExpression notFound(QStringLiteral("Could not find the Qt platform plugin \"([^\"]*)\""));
    QStringList names;
    for (const auto& [held, text] : HeldBack)
        if (const QRegularExpressionMatch m = notFound.match(text); m.hasMatch() && !names.contains(m.captured(1)))
            names << m.captured(1);
    return names;
}

void StartMessages(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtFatalMsg && message.contains(QLatin1String("platform plugin"))) {
        // A display is of no use to a platform that is not there.
        if (const QStringList missing = PluginsNotFound(); !missing.isEmpty()) {
            static const QRegularExpression available(QStringLiteral("Available platform plugins are: ([^\n]*)"));
            const QRegularExpressionMatch m = available.match(message);
            QString list = m.hasMatch() ? m.captured(1).trimmed() : QString();
            if (list.endsWith(u'.')) list.chop(1);
            const char* asked = std::getenv("QT_QPA_PLATFORM");
            std::fprintf(stderr, "kelvaris: the platform plugin%s \"%s\" %s not available (QT_QPA_PLATFORM=%s); %s\n",
                         missing.size() > 1 ? "s" : "", missing.join("\", \"").toLocal8Bit().constData(),
                         missing.size() > 1 ? "are" : "is", asked ? asked : "",
                         list.isEmpty() ? "Qt found no platform plugin at all"
                                        : ("the available ones are: " + list).toLocal8Bit().constData());
            std::_Exit(2);
        }
        const char* display = std::getenv("DISPLAY");
        const char* wayland = std::getenv("WAYLAND_DISPLAY");
        std::fprintf(stderr, "kelvaris: no display could be opened (DISPLAY=%s, WAYLAND_DISPLAY=%s); "
                             "without a desktop run it as: xvfb-run -a ./kelvaris\n",
                     display ? display : "", wayland ? wayland : "");
        // What the platform said of the cause, without the plugin advice.
        for (const auto& [held, text] : HeldBack)
            if (held != QtDebugMsg && held != QtInfoMsg) std::fprintf(stderr, "  %s\n", text.toLocal8Bit().constData());
        std::_Exit(2);
    }
    if (type == QtFatalMsg) {
        if (QtHandler) QtHandler(type, context, message);
        else std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
        return;
    }
    HeldBack.emplace_back(type, message);
}

// The held-back messages, once the platform is up.
void ReleaseStartMessages()
{
    qInstallMessageHandler(QtHandler);
    for (const auto& [type, message] : HeldBack) {
        const QByteArray text = message.toLocal8Bit();
        switch (type) {
        case QtDebugMsg: qDebug("%s", text.constData()); break;
        case QtInfoMsg: qInfo("%s", text.constData()); break;
        case QtWarningMsg: qWarning("%s", text.constData()); break;
        default: qCritical("%s", text.constData()); break;
        }
    }
    HeldBack.clear();
}

} // namespace

int main(int argc, char** argv)
{
    // Without any display Qt would abort with a long plugin message.
    if (Empty("QT_QPA_PLATFORM") && Empty("DISPLAY") && Empty("WAYLAND_DISPLAY")) {
        std::fprintf(stderr, "kelvaris: no display (DISPLAY and WAYLAND_DISPLAY are unset); "
                             "without a desktop run it as: xvfb-run -a ./kelvaris\n");
        return 2;
    }

    kelvaris::Randomize();
    // Held until the application and its databases are gone.
    std::unique_ptr<kelvaris::TFolderLock> folderLock;
    QtHandler = qInstallMessageHandler(StartMessages);
    kelvaris::TKelvarisApplication app(argc, argv);
    ReleaseStartMessages();
    kelvaris::SetMessagePump([] { QCoreApplication::processEvents(QEventLoop::AllEvents); });
    // Before any database is opened: a second program touches nothing.
    try {
        folderLock = kelvaris::LockDataFolder();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kelvaris: %s\n", e.what());
        kelvaris::ShowException(e);
        return 1;
    }
    try {
        kelvaris::CreateDataModules(app);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kelvaris: %s (current directory %s)\n", e.what(),
                     QDir::currentPath().toLocal8Bit().constData());
        kelvaris::ShowException(e);
        return 1;
    }

    new kelvaris::TSplashScreen; // freed by the main window
    kelvaris::SplashScreen->show();
    QCoreApplication::processEvents();

    int rc = 0;
    try {
        auto window = std::make_unique<kelvaris::TKelvarisForm>();
        window->show();
        rc = app.exec();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kelvaris: %s\n", e.what());
        kelvaris::ShowException(e);
        rc = 1;
    }
    delete kelvaris::SplashScreen;
    return rc;
}
