// The skin data module: holds the program skin, a Qt style sheet stored
// compressed in the skin database, which restyles every window of the
// program at once.
#pragma once

#include <QObject>
#include <QString>

#include <functional>

namespace kelvaris {

class TMainData;

class TGlobalModule : public QObject {
    Q_OBJECT
public:
    // Loads the skin of the settings row at once. Sets the global GlobalModule.
    // A stored skin that fails to load leaves the style as it was: the main
    // window reports it and chooses a skin that loads.
    explicit TGlobalModule(TMainData& data, QObject* owner = nullptr);
    ~TGlobalModule() override;

    // Applies the style sheet of the settings row's SKIN_ID to the whole
    // application. A skin without a row leaves the style as it was; a
    // damaged one throws and leaves it as well.
    void LoadProgramSkin();
    // LoadProgramSkin in two steps: the sheet of skin skinId (empty for no
    // row; throws for a damaged one: one that does not decompress, is empty,
    // sets no frame size or one out of its range), then its use. The use
    // keeps the sheet only when Qt parses it, check and FormsCheck (which
    // measure the windows with the sheet on) pass, and Qt meanwhile warns of
    // no size it cannot give; otherwise the sheet before goes back on and
    // it throws naming the skin.
    QString ReadStyleSheet(int skinId) const;
    void ApplyStyleSheet(int skinId, const QString& sheet, const std::function<void()>& check = {});
    // Judges every sheet by what it does to the program's dialogs; throws
    // naming what it spoils. Set by the windows' side, whose measures they are.
    static inline std::function<void()> FormsCheck;
    // Puts back a sheet applied before (empty: none), for a skin refused
    // after its sheet went on.
    void RevertStyleSheet(const QString& earlier);

    // The style sheet now applied by this module; empty before the first.
    const QString& ProgramStyleSheet() const { return StyleSheet; }

private:
    TMainData& Data;
    QString StyleSheet;
};

extern TGlobalModule* GlobalModule;

} // namespace kelvaris
