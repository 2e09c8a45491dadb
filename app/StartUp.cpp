/*
 * Runs the start-up steps before the first window. LockDataFolder guards the current directory,
 * the data folder, with a TFolderLock. CreateDataModules builds TMainData and then TGlobalModule,
 * with &app given as the owner of each.
 */
#include "StartUp.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cstdio>
#include <stdexcept>

#include "FolderLock.h"
#include "GlobalModule_U.h"
#include "MainData_U.h"

namespace kelvaris {

std::unique_ptr<TFolderLock> LockDataFolder()
{
    const QString folder = QDir::currentPath();
    try {
        return std::make_unique<TFolderLock>(QFile::encodeName(folder).toStdString());
    } catch (const TFolderInUse&) {
        throw std::runtime_error("Another Kelvaris program is already using the data folder " +
                                 folder.toStdString() +
                                 ": two programs in one folder would each write the opening books over what the "
                                 "other learned. Close that one, or start this one in a folder of its own.");
    } catch (const std::runtime_error& e) {
        // Any other runtime_error from the lock is not fatal: the program goes on without a lock,
        // and stderr says why.
        std::fprintf(stderr, "kelvaris: %s; a second program started in it would not be kept out\n", e.what());
        return nullptr;
    }
}

void CreateDataModules(QCoreApplication& app)
{
    auto* data = new TMainData(&app);
    try {
        new TGlobalModule(*data, &app);
    } catch (...) {
        // TGlobalModule failed, so the data module already made is deleted here before the
        // exception passes on.
        delete data;
        throw;
    }
}

} // namespace kelvaris
