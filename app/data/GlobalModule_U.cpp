#include "GlobalModule_U.h"

#include <QApplication>
#include <QLoggingCategory>
#include <QWidget>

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

void TGlobalModule::LoadProgramSkin()
{
    const int skinId = Data.FieldInt("SKIN_ID");
    ApplyStyleSheet(skinId, ReadStyleSheet(skinId));
}

QString TGlobalModule::ReadStyleSheet(int skinId) const
{
    const auto skin = Data.SearchSkin(skinId);
    if (!skin) return {};
    std::string sheet;
    try {
        if (skin->Skin.isEmpty()) throw std::runtime_error("its SKIN holds no style sheet");
        sheet = UncompressStyleSheet(reinterpret_cast<const uint8_t*>(skin->Skin.constData()),
                                     static_cast<std::size_t>(skin->Skin.size()));
        CheckSkinStyleSheet(sheet);
    } catch (const std::exception& e) {
        throw std::runtime_error("Skins.qdb: skin " + std::to_string(skinId) + ": " + e.what());
    }
    return QString::fromUtf8(sheet.data(), static_cast<qsizetype>(sheet.size()));
}

namespace {

// Qt parses the application's sheet when it next styles a widget, and when
// it cannot, it drops the whole sheet with nothing but this warning.
constexpr char ParseWarning[] = "Could not parse application stylesheet";
// What Qt says of sizes a sheet asks for and no widget or font can have;
// it says so again for every widget it styles, a thousand times a session.
constexpr const char* SizeWarnings[] = {"Negative sizes", "Pixel size <= 0", "Point size <= 0"};
QtMessageHandler OuterHandler = nullptr;
bool ParseFailed = false;
QString SizeWarning; // the first of them

void CatchSheetWarnings(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (type == QtWarningMsg && text.contains(QLatin1String(ParseWarning))) {
        ParseFailed = true;
        return;
    }
    if (type == QtWarningMsg)
        for (const char* w : SizeWarnings)
            if (text.contains(QLatin1String(w))) {
                if (SizeWarning.isEmpty()) SizeWarning = text;
                return;
            }
    OuterHandler(type, context, text);
}

// Qt's warnings of a sheet caught while it lives, so that a sheet that is
// refused for them leaves none behind.
class TSheetWarnings {
public:
    TSheetWarnings()
    {
        // Warnings switched off in the logging rules would hide the failures.
        Category->setEnabled(QtWarningMsg, true);
        ParseFailed = false;
        SizeWarning.clear();
        // Known before the catcher is in place: another thread may log at once.
        OuterHandler = qInstallMessageHandler(nullptr);
        qInstallMessageHandler(CatchSheetWarnings);
    }
    ~TSheetWarnings()
    {
        qInstallMessageHandler(OuterHandler);
        Category->setEnabled(QtWarningMsg, Warnings);
    }
    TSheetWarnings(const TSheetWarnings&) = delete;
    TSheetWarnings& operator=(const TSheetWarnings&) = delete;

private:
    QLoggingCategory* Category = QLoggingCategory::defaultCategory();
    const bool Warnings = Category->isWarningEnabled();
};

} // namespace

void TGlobalModule::ApplyStyleSheet(int skinId, const QString& sheet, const std::function<void()>& check)
{
    if (sheet.isEmpty()) return;
    // One sheet serves every window, the book dialogs included.
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!app) {
        StyleSheet = sheet;
        return;
    }
    const QString before = app->styleSheet();
    TSheetWarnings warnings;
    std::string fault;
    try {
        app->setStyleSheet(sheet);
        // Styled widgets are styled again at once; without any, a new one
        // makes Qt parse the sheet.
        QWidget probe;
        probe.ensurePolished();
        if (ParseFailed) throw std::runtime_error("Qt cannot parse its style sheet");
        // Judged by what it does to the windows, as it does it.
        if (check) check();
        if (FormsCheck) FormsCheck();
        if (!SizeWarning.isEmpty()) throw std::runtime_error("Qt warns: " + SizeWarning.toStdString());
    } catch (const std::exception& e) {
        fault = e.what();
    } catch (...) {
        app->setStyleSheet(before);
        throw;
    }
    if (!fault.empty()) {
        app->setStyleSheet(before);
        throw std::runtime_error("Skins.qdb: skin " + std::to_string(skinId) + ": " + fault);
    }
    StyleSheet = sheet;
}

void TGlobalModule::RevertStyleSheet(const QString& earlier)
{
    StyleSheet = earlier;
    // Every widget is styled again by a new sheet: not for the one already on.
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance()); app && app->styleSheet() != StyleSheet)
        app->setStyleSheet(StyleSheet);
}

} // namespace kelvaris
