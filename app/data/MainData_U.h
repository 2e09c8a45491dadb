// The settings data module: opens the three databases beside the program,
// holds the user's settings row with its lookup and calculated fields, the
// lists the option menus are built from, the skin queries, and the caption
// lookup every window localises itself with.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QSqlRecord>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "DatabaseJournals.h"

class QSqlQuery;

namespace kelvaris {

struct TSettingRule;

// Dynamic property that plays the part of a component's Tag: a value above
// CaptionTagBase (CaptionIds.h) names the caption the component shows.
inline constexpr const char* TagProperty = "tag";

// A read-only list held open for the program's life. Nothing writes these
// tables, so the rows are read once.
class TDataList {
public:
    int RowCount() const { return static_cast<int>(Rows.size()); }
    // Throws for a row or column that is not there.
    QVariant Value(int row, const QString& column) const;
    // Index of the first row whose column equals key (integers compared as
    // integers), -1 when there is none.
    int FindRow(const QString& column, qlonglong key) const;

    QString Table;
    std::vector<QSqlRecord> Rows;
};

// A caption read for an object: the property it goes to and its text.
struct TCaptionText {
    QPointer<QObject> Object;
    const char* Property = nullptr;
    QString Text;
};

struct TSkinRecord {
    int Id = 0;
    QString Name;
    int BoardSkinId = 0;
    int StonesId = 0;
    QByteArray Skin; // compressed style sheet (DataRules.h)
    int Factor = 0;  // stone size in percent of a square
};

struct TBoardSkinRecord {
    int Id = 0;
    QString FileName;
    QByteArray Board8x8, Board10x10, BoardOctagon; // JPEG pictures
    // The picture of board kind 8, 10 or 88; throws for any other kind.
    const QByteArray& Board(int boardType) const;
};

struct TStonesRecord {
    int Id = 0;
    int Animation = 0;
    int Shadows = 0;
    int AnimationId = 0;
    QByteArray White, Black, WhiteShadow, BlackShadow; // PNG pictures with alpha
};

struct TAnimationFrame {
    int Counter = 0;
    QByteArray Image, ShadowImage;
};

class TMainData : public QObject {
    Q_OBJECT
public:
    // Opens "Kelvaris.qdb", "Languages.qdb" and "Skins.qdb" in directory (the
    // current directory when empty) and reads the settings row. A cell of the
    // row the program cannot use (SettingRules; an id that names no list row,
    // SKIN_ID aside) gets its shipped value, stored at once, with a notice. A
    // missing or unusable file, table, column or settings row, a settings
    // file that cannot be written, a list row the program cannot use, or
    // something other than a file where SQLite keeps a database's journals
    // (TDatabaseJournals, checked again before every statement), throws
    // std::runtime_error with one message that names it; nothing stays open
    // then. Sets the global MainData.
    explicit TMainData(QObject* owner = nullptr, const QString& directory = QString());
    ~TMainData() override;

    // The settings row: its columns and the fields ENGINE_NAME,
    // ENGINE_FILENAME, ENGINE_BOARD, USE_FIXED_LEVEL, MIDDLE_GAME_DEPTH,
    // SOLVE_DEPTH, TIME_TO_USE, HASH_BIGNESS, BOOK_RANDOM_STONES and
    // BOOK_NAME. An unknown name throws.
    QVariant Field(const QString& name) const;
    int FieldInt(const QString& name) const { return Field(name).toInt(); }
    double FieldDouble(const QString& name) const { return Field(name).toDouble(); }
    QString FieldText(const QString& name) const { return Field(name).toString(); }

    // Writes one column of the settings row at once; the lookup and
    // calculated fields follow before it returns. Only USER_OPTIONS columns
    // other than ID can be written; a value outside the column's range
    // (SettingRules) or an id that names no list row throws and leaves the
    // row as it was.
    void SetField(const QString& column, int value);
    // Writes several columns in one transaction: all of them or, when one
    // fails the checks above, none. Each commit waits for the disk, so the
    // window's state at exit goes in one.
    void SetFields(const std::vector<std::pair<QString, int>>& values);

    // The main window switches the BOOK_NAME calculation off before it
    // writes its state at exit.
    void SetCalculationEnabled(bool on) { CalculationEnabled = on; }

    // Caption id in the user's language (or in languageId); else the English
    // text of the same id; else the empty text. A caption longer than
    // MaxCaptionLength (DataRules.h) counts as missing.
    QString GetCaption(int id);
    QString GetCaption(int id, int languageId);
    // Gives component and every object below it the caption of its tag.
    void LocalizeComponent(QObject* component);
    // LocalizeComponent in two steps: every caption read in languageId
    // first (throws when one cannot be read, and nothing has changed), then
    // set.
    std::vector<TCaptionText> ReadCaptions(QObject* component, int languageId);
    static void ApplyCaptions(const std::vector<TCaptionText>& captions);
    // What the start set back in the settings row, one text per cell in the
    // row's order, each naming the column, the value found and the value
    // now stored; given once, empty when nothing was set back.
    QStringList TakeSettingsNotices();
    // What to tell the user when the settings row's language has no caption
    // at all (every text then falls back to English); empty when it has.
    QString MissingLanguageNotice();
    // What to tell the user when captions in any language are longer than
    // the table allows (GetCaption passes over them); empty when none is.
    QString LongCaptionsNotice();

    // Skin queries; an id without a row gives nothing (an empty list of frames).
    std::optional<TSkinRecord> SearchSkin(int skinId);
    std::optional<TBoardSkinRecord> SearchBoardSkins(int boardSkinId);
    std::optional<TStonesRecord> SearchStones(int stoneId);
    // In COUNTER order; no more than the first `most` frames are read.
    std::vector<TAnimationFrame> SearchAnimation(int animationId, std::size_t most = SIZE_MAX);

    // The lists, open for the program's life.
    TDataList qryEngines;
    TDataList qrySearchDefinitions;
    TDataList qryHashOptions;
    TDataList qryBookRandomness;
    TDataList qrySkins;

    // Connection names of the three databases.
    static const QString KelvarisDB;
    static const QString LanguageDB;
    static const QString SkinsDB;

private:
    void Open();
    void Close();
    void ReadSettingsRow(const QVariant& id);
    void CheckListRows();
    void RepairSettingsRow();
    void CheckWritable();
    [[noreturn]] void FailUnwritable(const QString& error) const;
    const TDataList* ListOf(const TSettingRule& rule) const;
    void CalculateFields();
    void CheckFieldValue(const QString& column, int value) const;
    void UpdateField(const QString& column, int value, const QVariant& id);
    void WriteFields(const std::vector<std::pair<QString, int>>& values);
    QString LookUpCaption(int id, int languageId);
    void Exec(QSqlQuery& query, const QString& file) const;

    QString Directory;
    // Checked before every statement: each file's name and its journals.
    std::vector<std::pair<QString, TDatabaseJournals>> Journals;
    QStringList SettingsNotices;
    bool CalculationEnabled = true;
    QSqlRecord SettingsRow;
    QVariantMap Calculated;
    std::unique_ptr<QSqlQuery> qryBooks;
    std::unique_ptr<QSqlQuery> qryGetCaption;
    std::unique_ptr<QSqlQuery> qrySearchSkin;
    std::unique_ptr<QSqlQuery> qrySearchBoardSkins;
    std::unique_ptr<QSqlQuery> qryStones;
    std::unique_ptr<QSqlQuery> qryAnimation;
};

// The one settings data module, set while it exists.
extern TMainData* MainData;

} // namespace kelvaris
