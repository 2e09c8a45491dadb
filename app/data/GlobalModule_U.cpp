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
        sheet = UncompressStyleSheet(reinterpret_cast<const uint8_t*>(skin->Skin.constData()),
                                     static_cast<std::size_t>(skin->Skin.size()));
        CheckFrameSizes(sheet);
    } catch (const std::exception& e) {
        throw std::runtime_error("Skins.qdb: skin " + std::to_string(skinId) + ": " + e.what());
    }
    return QString::fromUtf8(sheet.data(), static_cast<qsizetype>(sheet.size()));
}

namespace {

// Qt parses the application's sheet when it next styles a widget, and when
// it cannot, it drops the whole sheet with nothing but this warning.
constexpr char ParseWarning[] = "Could not parse application stylesheet";
QtMessageHandler OuterHandler = nullptr;
bool ParseFailed = false;

void CatchParseWarning(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (type == QtWarningMsg && text.contains(QLatin1String(ParseWarning))) {
        ParseFailed = true;
        return;
    }
    OuterHandler(type, context, text);
}

// Sets sheet on the application as it is and tells whether Qt parsed it.
bool SetParsedStyleSheet(QApplication& app, const QString& sheet)
{
    // Warnings switched off in the logging rules would hide the failure.
    struct TCatching {
        QLoggingCategory* Category = QLoggingCategory::defaultCategory();
        const bool Warnings = Category->isWarningEnabled();
        TCatching()
        {
            Category->setEnabled(QtWarningMsg, true);
            ParseFailed = false;
            // Known before the catcher is in place: another thread may log at once.
            OuterHandler = qInstallMessageHandler(nullptr);
            qInstallMessageHandler(CatchParseWarning);
        }
        ~TCatching()
        {
            qInstallMessageHandler(OuterHandler);
            Category->setEnabled(QtWarningMsg, Warnings);
        }
    } catching;
    app.setStyleSheet(sheet);
    // Styled widgets are styled again at once; without any, a new one makes
    // Qt parse the sheet.
    QWidget probe;
    probe.ensurePolished();
    return !ParseFailed;
}

} // namespace

void TGlobalModule::ApplyStyleSheet(int skinId, const QString& sheet)
{
    if (sheet.isEmpty()) return;
    // One sheet serves every window, the book dialogs included.
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!app) {
        StyleSheet = sheet;
        return;
    }
    const QString before = app->styleSheet();
    if (!SetParsedStyleSheet(*app, sheet)) {
        app->setStyleSheet(before);
        throw std::runtime_error("Skins.qdb: skin " + std::to_string(skinId) + ": Qt cannot parse its style sheet");
    }
    StyleSheet = sheet;
}

void TGlobalModule::RevertStyleSheet(const QString& earlier)
{
    StyleSheet = earlier;
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) app->setStyleSheet(StyleSheet);
}

} // namespace kelvaris
