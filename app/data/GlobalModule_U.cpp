#include "GlobalModule_U.h"

#include <QApplication>

#include <stdexcept>
#include <string>

#include "DataRules.h"
#include "MainData_U.h"

namespace kelvaris {

TGlobalModule* GlobalModule = nullptr;

TGlobalModule::TGlobalModule(TMainData& data, QObject* owner) : QObject(owner), Data(data)
{
    try {
        LoadProgramSkin();
    } catch (const std::exception&) {
        // Reported by the main window, which then starts with a skin that loads.
    }
    GlobalModule = this;
}

TGlobalModule::~TGlobalModule()
{
    if (GlobalModule == this) GlobalModule = nullptr;
}

void TGlobalModule::LoadProgramSkin() { ApplyStyleSheet(ReadStyleSheet(Data.FieldInt("SKIN_ID"))); }

QString TGlobalModule::ReadStyleSheet(int skinId) const
{
    const auto skin = Data.SearchSkin(skinId);
    if (!skin) return {};
    std::string sheet;
    try {
        sheet = UncompressStyleSheet(reinterpret_cast<const uint8_t*>(skin->Skin.constData()),
                                     static_cast<std::size_t>(skin->Skin.size()));
        CheckFrameSizes(sheet);
    } catch (const std::exception& e) {
        throw std::runtime_error("Skins.qdb: skin " + std::to_string(skinId) + ": " + e.what());
    }
    return QString::fromUtf8(sheet.data(), static_cast<qsizetype>(sheet.size()));
}

void TGlobalModule::ApplyStyleSheet(const QString& sheet)
{
    if (sheet.isEmpty()) return;
    StyleSheet = sheet;
    // One sheet serves every window, the book dialogs included.
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) app->setStyleSheet(StyleSheet);
}

} // namespace kelvaris
