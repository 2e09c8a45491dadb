#include "StartUp.h"

#include <QCoreApplication>

#include "GlobalModule_U.h"
#include "MainData_U.h"

namespace kelvaris {

void CreateDataModules(QCoreApplication& app)
{
    auto* data = new TMainData(&app);
    try {
        new TGlobalModule(*data, &app);
    } catch (...) {
        delete data;
        throw;
    }
}

} // namespace kelvaris
