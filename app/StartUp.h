// The program's start-up up to its first window.
#pragma once

class QCoreApplication;

namespace kelvaris {

// Creates the settings data module and then the skin data module, both
// owned by app (which loads the program skin). When a database is missing or
// unusable, throws std::runtime_error with one message for the user, and no
// module stays behind.
void CreateDataModules(QCoreApplication& app);

} // namespace kelvaris
