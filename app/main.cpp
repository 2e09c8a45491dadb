// The program: data modules, program skin, splash, main window, event loop.
// It runs in its data folder: the databases, evaluation folders and books
// are found in the current directory.
#include <QCoreApplication>
#include <QDir>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>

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
    kelvaris::TKelvarisApplication app(argc, argv);
    kelvaris::SetMessagePump([] { QCoreApplication::processEvents(QEventLoop::AllEvents); });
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
