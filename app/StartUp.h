// The program's start-up up to its first window.
#pragma once

#include <memory>

class QCoreApplication;

namespace kelvaris {

class TFolderLock;

// Keeps a second program out of the data folder (the current directory)
// for as long as this one holds the lock: two would each write the opening
// books whole, over what the other learned. Throws std::runtime_error with
// one message for the user when another program uses the folder; where the
// folder cannot be locked at all, says why on stderr and returns no lock.
std::unique_ptr<TFolderLock> LockDataFolder();

// Creates the settings data module and then the skin data module, both
// owned by app (which loads the program skin). When a database is missing or
// unusable, throws std::runtime_error with one message for the user, and no
// module stays behind.
void CreateDataModules(QCoreApplication& app);

} // namespace kelvaris
