// The main window: creation, menus, option commands, engines per game kind,
// new game, search level, book, lock, language and skin.
#include "MainForm.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QProgressBar>
#include <QScreen>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <stdexcept>
#include <string>
#include <vector>

#include "BoardForm_U.h"
#include "Book.h"
#include "CaptionBar.h"
#include "CaptionIds.h"
#include "DataRules.h"
#include "FrmAbout.h"
#include "GameInfo.h"
#include "GameKinds.h"
#include "GlobalModule_U.h"
#include "KelvarisApplication.h"
#include "KelvarisMessage_U.h"
#include "MainData_U.h"
#include "OthelloEngine.h"
#include "Patterns.h"
#include "ProgressGauge.h"
#include "QtRect.h"
#include "SkinCheck.h"
#include "SkinFrame.h"

namespace kelvaris {

TKelvarisForm* KelvarisForm = nullptr;

namespace {

void Tag(QObject* o, int captionId) { o->setProperty(TagProperty, CaptionTagBase + captionId); }

QMenu* NewMenu(QWidget* owner, const char* name, const char* design, int captionId)
{
    auto* m = new QMenu(QString::fromUtf8(design), owner);
    m->setObjectName(name);
    Tag(m, captionId);
    return m;
}

QAction* NewAction(QObject* owner, const char* name, const char* design, int captionId = 0)
{
    auto* a = new QAction(QString::fromUtf8(design), owner);
    a->setObjectName(name);
    if (captionId > 0) Tag(a, captionId);
    return a;
}

// A skin's item in the Skins menu: its name within the 30 characters of
// its column, cut with an ellipsis where longer (a name of 1 MB made the
// menu millions of pixels wide, and every skin was refused for it), "&"
// shown as itself; a row without a name is told by its number.
QString SkinMenuText(const QString& stored, int id)
{
    QString name = stored.trimmed();
    if (name.isEmpty()) return QString("Skin %1").arg(id);
    qsizetype end = 0;
    for (int characters = 0; end < name.size() && characters < MaxSkinNameLength; ++characters)
        end += name.at(end).isHighSurrogate() && end + 1 < name.size() ? 2 : 1;
    if (end < name.size()) {
        // One character less, for the ellipsis.
        end -= name.at(end - 1).isLowSurrogate() && end >= 2 ? 2 : 1;
        name = name.left(end).trimmed() + QChar(0x2026);
    }
    return name.replace(QLatin1Char('&'), QLatin1String("&&"));
}

// Restores a scope's changes also when it ends by an exception.
template <class F>
struct TFinally {
    F Action;
    ~TFinally() { Action(); }
};
template <class F>
TFinally(F) -> TFinally<F>;

// The layouts of the window stand still while it lives, and the window
// places none of its panels. Run while a sheet was tried, they grew the
// window to the sheet's sizes, and Qt's own parts of the window changed
// under them: a tool bar made its overflow menu and dropped it again in the
// middle of Qt's restyling, which then crashed. Placed, the board panel took
// back the least size the sheet gave it before it was measured.
class TLayoutsStill {
public:
    explicit TLayoutsStill(TKelvarisForm& window) : Window(window)
    {
        Window.LayoutsStill = true;
        std::vector<QLayout*> all{window.layout()};
        for (const QWidget* w : window.findChildren<QWidget*>())
            if (!w->isWindow()) all.push_back(w->layout());
        for (QLayout* l : all)
            if (l && l->isEnabled()) {
                l->setEnabled(false);
                Stopped.emplace_back(l);
            }
    }
    ~TLayoutsStill()
    {
        for (const QPointer<QLayout>& l : Stopped)
            if (l) l->setEnabled(true);
        Window.LayoutsStill = false;
    }
    TLayoutsStill(const TLayoutsStill&) = delete;
    TLayoutsStill& operator=(const TLayoutsStill&) = delete;

private:
    TKelvarisForm& Window;
    std::vector<QPointer<QLayout>> Stopped;
};

} // namespace

TKelvarisForm::TKelvarisForm(QWidget* parent) : QMainWindow(parent)
{
    if (!MainData) throw std::runtime_error("the settings data module is not open");
    setObjectName("KelvarisForm");
    setWindowTitle(ProgramCaption);
    resize(658, 658);
    KelvarisForm = this;

    TimeTimer = new QTimer(this);
    TimeTimer->setObjectName("TimeTimer");
    TimeTimer->setInterval(100);
    connect(TimeTimer, &QTimer::timeout, this, [this] { RunGuarded([this] { TimeTimerTimer(); }); });
    SearchTimer = new QTimer(this);
    SearchTimer->setObjectName("SearchTimer");
    SearchTimer->setInterval(500);
    connect(SearchTimer, &QTimer::timeout, this, [this] { RunGuarded([this] { SearchTimerTimer(); }); });
    LabelTimer = new QTimer(this);
    LabelTimer->setObjectName("LabelTimer");
    LabelTimer->setInterval(100);
    connect(LabelTimer, &QTimer::timeout, this, [this] { RunGuarded([this] { LabelTimerTimer(); }); });

    CreateMenus();
    CreateFrame();
    Gauge = std::make_unique<TProgressBarGauge>(loadProgressBar);

    // The board view, created hidden; the first show embeds it.
    BoardForm = new TBoardForm(this);
    BoardForm->setObjectName("BoardForm");
    BoardForm->hide();

    BuildOptionMenus();
    LoadPanelCaptions();
}

TKelvarisForm::~TKelvarisForm()
{
    FormDestroy();
    if (KelvarisForm == this) KelvarisForm = nullptr;
}

// ---- menus

void TKelvarisForm::CreateMenus()
{
    // Game kinds: radio group 1.
    action_Morvik8x8 = NewAction(this, "action_Morvik8x8", "8 x 8 (Morvik)");
    action_Morvik8x8->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F7));
    action_Talsen8x8 = NewAction(this, "action_Talsen8x8", "8 x 8 (Talsen)");
    action_Talsen8x8->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F8));
    action_10x10 = NewAction(this, "action_10x10", "10 x 10");
    action_10x10->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F10));
    action_10x10->setToolTip("New 10x10 game");
    action_10x10->setStatusTip("New 10x10 game");
    // The only game kind whose name is a word of the language.
    action_Octagon = NewAction(this, "action_Octagon", "Octagon", 91);
    action_Octagon->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F11));
    GameKindGroup = new QActionGroup(this);
    for (QAction* a : {action_Morvik8x8, action_Talsen8x8, action_10x10, action_Octagon}) {
        a->setCheckable(true);
        a->setShortcutContext(Qt::WindowShortcut);
        GameKindGroup->addAction(a);
    }
    action_Morvik8x8->setChecked(true);
    connect(action_Morvik8x8, &QAction::triggered, this, [this] { RunGuarded([this] { action_Morvik8x8Execute(); }); });
    connect(action_Talsen8x8, &QAction::triggered, this, [this] { RunGuarded([this] { action_Talsen8x8Execute(); }); });
    connect(action_10x10, &QAction::triggered, this, [this] { RunGuarded([this] { action_10x10Execute(); }); });
    connect(action_Octagon, &QAction::triggered, this, [this] { RunGuarded([this] { action_OctagonExecute(); }); });

    // Player modes: radio group 2.
    action_KelvarisPlaysBlack = NewAction(this, "action_KelvarisPlaysBlack", "Kelvaris plays &black", 28);
    action_KelvarisPlaysWhite = NewAction(this, "action_KelvarisPlaysWhite", "Kelvaris plays &white", 29);
    action_KelvarisObserves = NewAction(this, "action_KelvarisObserves", "Kelvaris &observes", 30);
    action_KelvarisSelfPlay = NewAction(this, "action_KelvarisSelfPlay", "&Self play", 31);
    PlayerModeGroup = new QActionGroup(this);
    for (QAction* a :
         {action_KelvarisPlaysBlack, action_KelvarisPlaysWhite, action_KelvarisObserves, action_KelvarisSelfPlay}) {
        a->setCheckable(true);
        PlayerModeGroup->addAction(a);
    }
    action_KelvarisPlaysWhite->setChecked(true);
    connect(action_KelvarisPlaysBlack, &QAction::triggered, this,
            [this] { RunGuarded([this] { action_KelvarisPlaysBlackExecute(); }); });
    connect(action_KelvarisPlaysWhite, &QAction::triggered, this,
            [this] { RunGuarded([this] { action_KelvarisPlaysWhiteExecute(); }); });
    connect(action_KelvarisObserves, &QAction::triggered, this,
            [this] { RunGuarded([this] { action_KelvarisObservesExecute(); }); });
    connect(action_KelvarisSelfPlay, &QAction::triggered, this, [this] { RunGuarded([this] { Selfplay2Click(); }); });

    action_TakeBackMove = NewAction(this, "action_TakeBackMove", "Take back move", 44);
    action_TakeBackMove->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    connect(action_TakeBackMove, &QAction::triggered, this,
            [this] { RunGuarded([this] { action_TakeBackMoveExecute(); }); });
    action_ChangePlayer = NewAction(this, "action_ChangePlayer", "Change player to move", 48);
    action_ChangePlayer->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
    connect(action_ChangePlayer, &QAction::triggered, this,
            [this] { RunGuarded([this] { action_ChangePlayerExecute(); }); });
    Changeplayertomove1 = action_ChangePlayer;
    action_SetupBoard = NewAction(this, "action_SetupBoard", "Setup board", 55);
    connect(action_SetupBoard, &QAction::triggered, this,
            [this] { RunGuarded([this] { action_SetupBoardExecute(); }); });

    QMenuBar* bar = menuBar();
    bar->setObjectName("spKelvarisMenuBar");

    // Game
    menu_Game = NewMenu(this, "menu_Game", "&Game", 2);
    menu_NewGame = NewMenu(this, "menu_NewGame", "&New game", 1);
    menu_NewGame->addAction(action_Morvik8x8);
    menu_NewGame->addAction(action_Talsen8x8);
    menu_NewGame->addSeparator();
    menu_NewGame->addAction(action_10x10);
    menu_NewGame->addAction(action_Octagon);
    menu_Game->addMenu(menu_NewGame);
    menu_Quit = NewAction(this, "menu_Quit", "Quit", 80);
    connect(menu_Quit, &QAction::triggered, this, [this] { close(); });
    menu_Game->addAction(menu_Quit);
    bar->addMenu(menu_Game);

    // Settings
    Settings1 = NewMenu(this, "Settings1", "&Settings", 3);
    Playermode1 = NewMenu(this, "Playermode1", "&Player mode", 4);
    Playermode1->addAction(action_KelvarisPlaysBlack);
    Playermode1->addAction(action_KelvarisPlaysWhite);
    Playermode1->addAction(action_KelvarisObserves);
    Playermode1->addSeparator();
    Playermode1->addAction(action_KelvarisSelfPlay);
    Settings1->addMenu(Playermode1);
    mnuSearchOptions = NewMenu(this, "mnuSearchOptions", "Search options", 5);
    mnuFixedDepth = NewMenu(this, "mnuFixedDepth", "Fixed depth", 40);
    mnuTimeDependet = NewMenu(this, "mnuTimeDependet", "Time dependent", 41);
    mnuSearchOptions->addMenu(mnuFixedDepth);
    mnuSearchOptions->addMenu(mnuTimeDependet);
    Settings1->addMenu(mnuSearchOptions);
    Book1 = NewMenu(this, "Book1", "&Book", 6);
    Usebook1 = NewAction(this, "Usebook1", "Use book", 8);
    Usebook1->setCheckable(true);
    Usebook1->setChecked(true);
    connect(Usebook1, &QAction::triggered, this, [this] { RunGuarded([this] { Usebook1Click(); }); });
    Book1->addAction(Usebook1);
    mnuBookRandomness = NewMenu(this, "mnuBookRandomness", "Book randomness", 66);
    Book1->addMenu(mnuBookRandomness);
    AddGamesinBook1 = NewAction(this, "AddGamesinBook1", "Add Games in Book...", 67);
    connect(AddGamesinBook1, &QAction::triggered, this, [this] { RunGuarded([this] { ImproveBook(); }); });
    Book1->addAction(AddGamesinBook1);
    Settings1->addMenu(Book1);
    mnuHashOptions = NewMenu(this, "mnuHashOptions", "&Hash table", 7);
    Settings1->addMenu(mnuHashOptions);
    Settings1->addSeparator();
    Languages1 = NewMenu(this, "Languages1", "Language", 76);
    English1 = NewAction(this, "English1", "English", 77);
    German1 = NewAction(this, "German1", "German", 78);
    Greek1 = NewAction(this, "Greek1", "Greek", 79);
    connect(English1, &QAction::triggered, this, [this] { RunGuarded([this] { English1Click(); }); });
    connect(German1, &QAction::triggered, this, [this] { RunGuarded([this] { German1Click(); }); });
    connect(Greek1, &QAction::triggered, this, [this] { RunGuarded([this] { Greek1Click(); }); });
    LanguageGroup = new QActionGroup(this);
    for (QAction* a : {English1, German1, Greek1}) {
        a->setCheckable(true);
        LanguageGroup->addAction(a);
        Languages1->addAction(a);
    }
    Settings1->addMenu(Languages1);
    Settings1->addSeparator();
    Animation1 = NewAction(this, "Animation1", "Display animation", 11);
    Animation1->setCheckable(true);
    connect(Animation1, &QAction::triggered, this, [this] { RunGuarded([this] { Animation1Click(); }); });
    Settings1->addAction(Animation1);
    mnuAnalyseMode = NewAction(this, "mnuAnalyseMode", "Analyse mode", 45);
    mnuAnalyseMode->setCheckable(true);
    mnuAnalyseMode->setChecked(true);
    // The command toggles the tick itself, as the stored mode is applied through it.
    connect(mnuAnalyseMode, &QAction::triggered, this, [this] {
        mnuAnalyseMode->setChecked(!mnuAnalyseMode->isChecked());
        RunGuarded([this] { mnuAnalyseModeClick(); });
    });
    Settings1->addAction(mnuAnalyseMode);
    bar->addMenu(Settings1);

    // Actions
    Actions1 = NewMenu(this, "Actions1", "&Actions", 47);
    Actions1->addAction(action_TakeBackMove);
    Actions1->addAction(action_ChangePlayer);
    Actions1->addAction(action_SetupBoard);
    bar->addMenu(Actions1);

    // Help
    Help1 = NewMenu(this, "Help1", "&Help", 81);
    AboutKelvaris1 = NewAction(this, "AboutKelvaris1", "About Kelvaris...", 82);
    connect(AboutKelvaris1, &QAction::triggered, this, [this] { RunGuarded([this] { AboutKelvaris1Click(); }); });
    Help1->addAction(AboutKelvaris1);
    bar->addMenu(Help1);

    // The tool bar's two menu buttons.
    popupEngine = new QMenu(this);
    popupEngine->setObjectName("popupEngine");
    popupEngine->addAction(action_Morvik8x8);
    popupEngine->addAction(action_Talsen8x8);
    popupEngine->addSeparator();
    popupEngine->addAction(action_10x10);
    popupEngine->addAction(action_Octagon);
    popupSkins = new QMenu(this);
    popupSkins->setObjectName("popupSkins");

    spSkinToolBar2 = new QToolBar(this);
    spSkinToolBar2->setObjectName("spSkinToolBar2");
    spSkinToolBar2->setMovable(false);
    spSkinToolBar2->setFloatable(false);
    spSkinToolBar2->toggleViewAction()->setVisible(false);
    skinMenuEngine = new QToolButton(this);
    skinMenuEngine->setObjectName("skinMenuEngine");
    skinMenuEngine->setText("Engines");
    Tag(skinMenuEngine, 42);
    skinMenuEngine->setMenu(popupEngine);
    skinMenuSkins = new QToolButton(this);
    skinMenuSkins->setObjectName("skinMenuSkins");
    skinMenuSkins->setText("Skins");
    skinMenuSkins->setToolTip("Change the skin");
    Tag(skinMenuSkins, 43);
    skinMenuSkins->setMenu(popupSkins);
    for (QToolButton* b : {skinMenuEngine, skinMenuSkins}) {
        b->setPopupMode(QToolButton::InstantPopup);
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        spSkinToolBar2->addWidget(b);
    }
    addToolBar(Qt::TopToolBarArea, spSkinToolBar2);
}

void TKelvarisForm::BuildOptionMenus()
{
    const int searchId = MainData->FieldInt("SEARCH_ID");
    const int hashId = MainData->FieldInt("HASH_ID");
    const int skinId = MainData->FieldInt("SKIN_ID");
    const int randomnessId = MainData->FieldInt("BOOK_RANDOMNESS_ID");

    // One radio group for the levels of both submenus: a level is one choice.
    SearchLevelGroup = new QActionGroup(this);
    const TDataList& levels = MainData->qrySearchDefinitions;
    for (int r = 0; r < levels.RowCount(); ++r) {
        QMenu* parent = levels.Value(r, "USE_FIXED_DEPTH").toInt() == 1 ? mnuFixedDepth : mnuTimeDependet;
        auto* item = new QAction(parent);
        const int id = levels.Value(r, "ID").toInt();
        item->setObjectName(QString("SearchDefinition%1").arg(id));
        item->setData(id);
        Tag(item, levels.Value(r, "CAPTION_ID").toInt());
        item->setCheckable(true);
        item->setChecked(id == searchId);
        SearchLevelGroup->addAction(item);
        parent->addAction(item);
        connect(item, &QAction::triggered, this,
                [this, item] { RunGuarded([this, item] { OnSearchDefinitionClick(item); }); });
    }

    HashGroup = new QActionGroup(this);
    const TDataList& hashes = MainData->qryHashOptions;
    for (int r = 0; r < hashes.RowCount(); ++r) {
        auto* item = new QAction(hashes.Value(r, "NAME").toString(), mnuHashOptions);
        const int id = hashes.Value(r, "ID").toInt();
        item->setObjectName(QString("HashOption%1").arg(id));
        item->setData(id);
        Tag(item, hashes.Value(r, "CAPTION_ID").toInt());
        item->setCheckable(true);
        item->setChecked(id == hashId);
        HashGroup->addAction(item);
        mnuHashOptions->addAction(item);
        connect(item, &QAction::triggered, this,
                [this, item] { RunGuarded([this, item] { OnHashOptionClick(item); }); });
    }

    SkinGroup = new QActionGroup(this);
    const TDataList& skins = MainData->qrySkins;
    for (int r = 0; r < skins.RowCount(); ++r) {
        const int id = skins.Value(r, "ID").toInt();
        auto* item = new QAction(SkinMenuText(skins.Value(r, "NAME").toString(), id), popupSkins);
        item->setObjectName(QString("Skin%1").arg(id));
        item->setData(id);
        item->setCheckable(true);
        item->setChecked(id == skinId);
        SkinGroup->addAction(item);
        popupSkins->addAction(item);
        connect(item, &QAction::triggered, this, [this, item] { RunGuarded([this, item] { OnSkinClick(item); }); });
    }

    BookRandomnessGroup = new QActionGroup(this);
    const TDataList& randomness = MainData->qryBookRandomness;
    for (int r = 0; r < randomness.RowCount(); ++r) {
        auto* item = new QAction(randomness.Value(r, "CAPTION").toString(), mnuBookRandomness);
        const int id = randomness.Value(r, "ID").toInt();
        item->setObjectName(QString("BookRandomness%1").arg(id));
        item->setData(id);
        Tag(item, randomness.Value(r, "CAPTION_ID").toInt());
        item->setCheckable(true);
        item->setChecked(id == randomnessId);
        BookRandomnessGroup->addAction(item);
        mnuBookRandomness->addAction(item);
        connect(item, &QAction::triggered, this,
                [this, item] { RunGuarded([this, item] { OnBookRandomnessClick(item); }); });
    }
}

// ---- first show, new game, search level

void TKelvarisForm::FormShow()
{
    InitWindow();
    const QString skinFailure = ChooseStartSkin();
    // Set before the first build: one that fails leaves the next its clicks.
    BoardForm->OnMove = [this](QObject* sender, int move) { OnBoardMove(sender, move); };
    // What the start has to say (settings cells set back to their shipped
    // values, a stored skin that did not load, a stored language without
    // captions, captions too long to show) is said once the window is up
    // and built, also after a failed build: posted earlier, the pump of the
    // evaluation's load would open it in the middle of the build, before the
    // window shows. Then the analyse-mode command applies the mode the tick
    // shows (the stored one). It runs the turn logic, which may search the
    // computer's first move: that waits until the window is on the screen
    // and the messages are read, as a search pumps events and the splash may
    // go meanwhile (with no window shown, that would end the program). Until
    // then nothing analyses, the build's end included, and the human's clock
    // stands: the time a message is read is not the human's.
    AnalyseMode = false;
    ClockHeld = true;
    mnuAnalyseMode->setChecked(MainData->FieldInt("ANALYSE_MODE") == 1);
    TFinally afterShow{
        [this, skinFailure, language = MainData->MissingLanguageNotice(), captions = MainData->LongCaptionsNotice(),
         settings = MainData->TakeSettingsNotices()] {
            QTimer::singleShot(0, this, [this, skinFailure, language, captions, settings] {
                // One message per cell.
                for (const QString& notice : settings) ShowKelvarisMessage(this, notice);
                if (!skinFailure.isEmpty()) ShowExceptionText(skinFailure);
                if (!language.isEmpty()) ShowKelvarisMessage(this, language);
                if (!captions.isEmpty()) ShowKelvarisMessage(this, captions);
                ClockHeld = false;
                StartHumanClock();
                try {
                    mnuAnalyseMode->setChecked(!mnuAnalyseMode->isChecked());
                    mnuAnalyseModeClick();
                } catch (const std::exception& e) {
                    ShowException(e);
                }
            });
        }};
    // The build fits the view to its panel once it has drawn.
    NewGame();
    RefreshBoard();
}

void TKelvarisForm::NewGame()
{
    SearchTimer->stop();
    TimeTimer->stop();
    HashBigness = MainData->FieldDouble("HASH_BIGNESS");
    InitEngines();
    ClearMoveList();
    ApplySearchSettings();
    switch (MainData->FieldInt("START_AS_BLACK")) {
    case 0: ComputerColor = -1; break;
    case 1: ComputerColor = 1; break;
    case 2: ComputerColor = 0; break;
    default: break;
    }
    ShowPlayerMode();
    BoardForm->AnimationEnabled = MainData->FieldInt("ANIMATION") == 1;
    Animation1->setChecked(BoardForm->AnimationEnabled);
    CheckLanguage(MainData->FieldInt("LANGUAGE_ID"));
    Usebook1->setChecked(MainData->FieldInt("USE_BOOK") == 1);
    if (MainGame && MainGame->Book) {
        const int stones = MainData->FieldInt("BOOK_RANDOM_STONES");
        if (stones == 0) MainGame->Book->RandomOn = false;
        else MainGame->Book->SetRandomness(stones);
    }
    // The game waits for the human from its first position on.
    StartHumanClock();
}

void TKelvarisForm::ApplySearchSettings()
{
    // A learning searches with the book that a new level would replace, and
    // an engine build replaces the game the book belongs to.
    if (Busy().Any()) return;
    ResetStatusPanels();
    if (MainData->FieldInt("USE_FIXED_LEVEL") != 1) {
        FixedLevel = false;
        BlackTime = WhiteTime = MainData->Field("TIME_TO_USE").toLongLong();
    } else {
        FixedLevel = true;
        SearchSettings.Depth = MainData->FieldInt("MIDDLE_GAME_DEPTH");
        SearchSettings.SolveEmpties = MainData->FieldInt("SOLVE_DEPTH");
        SearchSettings.SelSolveCount = 0;
    }
    const QString book = MainData->FieldText("BOOK_NAME");
    if (!book.isEmpty() && book != BookName && MainGame) {
        BookName = book;
        OpenBook(MainData->FieldInt("ENGINE_BOARD"), book);
    }
    ResetClocks();
}

// ---- engines

void TKelvarisForm::InitEngines()
{
    if (TimeTimer->isActive()) TimeTimer->stop();
    LockUI();
    TFinally unlock{[this] { UnlockUI(); }};
    // The evaluation load pumps events, and the build frees the engines and
    // games it replaces: until the new game stands the window is busy.
    Building = true;
    TFinally built{[this] { Building = false; }};
    ResetStatusPanels();
    // Any worker, also one that runs while self play holds the mode off.
    StopAnalysis();
    const QString name = MainData->FieldText("ENGINE_NAME");
    if (name != EngineName || !MainGame) {
        try {
            BuildEngines(name);
        } catch (...) {
            // The engines, games and book built before stay; so does their
            // game kind, in the settings row and on the menus.
            if (EngineId > 0 && MainData->FieldInt("ENGINE_ID") != EngineId) MainData->SetField("ENGINE_ID", EngineId);
            TickGameKind(EngineName);
            Building = false;
            if (AnalyseMode && MainGame) StartAnalysis();
            throw;
        }
    }
    LastNodeCount = 0;
    MainGame->SetEngineOption(ShowWholeLine);
    MainGame->NewGame();
    AnalysisGame->NewGame();
    const bool fitted = BoardForm->Drawn;
    FormResize();
    RefreshBoard();
    // A view drawn for the first time is fitted to its panel now, as at
    // the first show (a first build that failed had no board to fit).
    if (!fitted) FormResize();
    Building = false;
    // The mode as it stands now: a command during the build may have changed it.
    if (AnalyseMode) StartAnalysis();
}

void TKelvarisForm::BuildEngines(const QString& engineName)
{
    const std::string key = engineName.toStdString();
    const TGameKind* kind = FindGameKind(key);
    if (!kind) throw std::runtime_error("Kelvaris.qdb: ENGINES: no game kind has the engine key \"" + key + "\"");
    const std::string fileName = MainData->FieldText("ENGINE_FILENAME").toStdString();
    const int engineId = MainData->FieldInt("ENGINE_ID");

    // Everything new is built before anything old goes, so that a failure
    // leaves the game in progress as it was.
    std::shared_ptr<TEvaluation> evaluation;
    try {
        evaluation = CreateEvaluation(*kind, Gauge.get());
    } catch (const std::exception& e) {
        loadProgressBar->hide();
        throw std::runtime_error("the evaluation " + std::string(kind->EvaluationName) + " (folder " +
                                 kind->EvaluationName + ") did not load: " + e.what());
    }
    evaluation->Gauge = nullptr;
    auto mainEngine = CreateEngine(*kind, fileName, HashBigness, evaluation);
    auto analysisEngine = CreateEngine(*kind, fileName, 19.0, evaluation);
    auto mainGame = std::make_unique<TGameInfo>();
    mainGame->SetEngine(mainEngine.get());
    auto analysisGame = std::make_unique<TGameInfo>();
    analysisGame->SetEngine(analysisEngine.get());
    // So are the board pictures of the new kind: a damaged one leaves the
    // kind in progress whole, its board on the screen included.
    TBoardSkin skin = TBoardForm::ReadSkin(kind->BoardType, MainData->FieldInt("SKIN_ID"));

    BoardForm->SetGame(nullptr);
    HookEngineEvents(false);
    MainGame.reset(); // with its book
    AnalysisGame.reset();
    BookName.clear();
    MainEngine.reset();
    AnalysisEngine.reset();
    Evaluation = std::move(evaluation);
    MainEngine = std::move(mainEngine);
    AnalysisEngine = std::move(analysisEngine);
    MainGame = std::move(mainGame);
    AnalysisGame = std::move(analysisGame);
    EngineName = engineName;
    EngineId = engineId;
    EngineBoard = kind->BoardType;
    TickGameKind(EngineName);
    HookEngineEvents(true);
    BoardForm->ApplySkin(std::move(skin));
}

void TKelvarisForm::TickGameKind(const QString& engineName)
{
    const struct {
        const char* Key;
        QAction* Action;
    } kinds[] = {{"TALSEN", action_Talsen8x8},
                 {"MORVIK", action_Morvik8x8},
                 {"BRENK_10x10", action_10x10},
                 {"BRENK_OCTAGON", action_Octagon}};
    for (const auto& k : kinds)
        if (engineName == QLatin1String(k.Key)) k.Action->setChecked(true);
}

void TKelvarisForm::OpenBook(int boardType, const QString& bookName)
{
    if (!MainGame) return;
    MainGame->Book.reset();
    auto book = std::make_unique<TBook>(bookName.toStdString(), boardType == 88 ? 10 : boardType, EngineBoard, false,
                                        MainGame->Engine);
    try {
        book->LoadFromFile();
    } catch (...) {
        BookName.clear(); // the next level change tries again
        throw;
    }
    MainGame->Book = std::move(book);
}

void TKelvarisForm::HookEngineEvents(bool on)
{
    if (!MainEngine) return;
    if (on) {
        MainEngine->OnScore = [this](TOthelloEngine&, const std::string& t) { SetScoreText(t); };
        MainEngine->OnNodes = [this](TOthelloEngine&, const std::string& t) { SetNodesText(t); };
        MainEngine->OnBestLine = [this](TOthelloEngine&, const std::string& t) { SetBestLineText(t); };
        MainEngine->OnDepth = [this](TOthelloEngine&, const std::string& t) { SetDepthText(t); };
        MainEngine->OnMoveProgress = [this](TOthelloEngine&, const std::string& t) { SetMoveText(t); };
    } else {
        MainEngine->OnScore = nullptr;
        MainEngine->OnNodes = nullptr;
        MainEngine->OnBestLine = nullptr;
        MainEngine->OnDepth = nullptr;
        MainEngine->OnMoveProgress = nullptr;
    }
}

// ---- lock and redraw

void TKelvarisForm::LockUI()
{
    ++LockCount;
    EnableCommands();
}

void TKelvarisForm::UnlockUI()
{
    if (LockCount > 0) --LockCount;
    if (LockCount > 0) return;
    EnableCommands();
}

void TKelvarisForm::EnableCommands()
{
    const bool unlocked = LockCount == 0;
    // Without engines (a failed first build) nothing can be played.
    const bool engines = MainGame != nullptr;
    for (QAction* a : {action_Morvik8x8, action_Talsen8x8, action_10x10, action_Octagon}) a->setEnabled(unlocked);
    for (QAction* a : popupSkins->actions()) a->setEnabled(unlocked);
    action_TakeBackMove->setEnabled(unlocked && engines);
    action_ChangePlayer->setEnabled(unlocked && engines);
    for (QAction* a : {action_KelvarisSelfPlay, action_SetupBoard, AddGamesinBook1}) a->setEnabled(engines);
}

void TKelvarisForm::RefreshBoard()
{
    if (BoardForm->Animating) return;
    LockUI();
    TFinally unlock{[this] { UnlockUI(); }};
    BoardForm->SetGame(MainGame.get());
    PlaceCoordinateLabels(BoardForm->Drawn && !LabelTimer->isActive());
    if (MainGame) BoardForm->DrawBoard(IsHumanToMove());
}

bool TKelvarisForm::IsComputerToMove() const
{
    if (!MainGame) return false;
    return (ComputerColor == 1 && MainGame->SideToMove == Black) ||
           (ComputerColor == -1 && MainGame->SideToMove == White);
}

bool TKelvarisForm::IsHumanToMove() const
{
    if (ComputerColor == 0) return true;
    if (!MainGame) return false;
    return (ComputerColor == 1 && MainGame->SideToMove == White) ||
           (ComputerColor == -1 && MainGame->SideToMove == Black);
}

// ---- option commands

void TKelvarisForm::SelectGameKind(int engineId)
{
    // Locked while the window is busy: a build inside that work would free
    // the engines and games it uses.
    if (play::CommandEffect(play::TCommand::NewGame, Busy()) != play::TCommandEffect::Run) {
        TickGameKind(EngineName);
        return;
    }
    MainData->SetField("ENGINE_ID", engineId);
    NewGame();
}

void TKelvarisForm::action_Morvik8x8Execute() { SelectGameKind(2); }
void TKelvarisForm::action_Talsen8x8Execute() { SelectGameKind(1); }
void TKelvarisForm::action_10x10Execute() { SelectGameKind(3); }
void TKelvarisForm::action_OctagonExecute() { SelectGameKind(4); }

void TKelvarisForm::OnSearchDefinitionClick(QAction* item)
{
    StoreChoice(item, "SEARCH_ID");
    ApplySearchSettings();
}

void TKelvarisForm::OnHashOptionClick(QAction* item)
{
    StoreChoice(item, "HASH_ID");
    HashBigness = MainData->FieldDouble("HASH_BIGNESS");
}

void TKelvarisForm::OnBookRandomnessClick(QAction* item) { StoreChoice(item, "BOOK_RANDOMNESS_ID"); }

void TKelvarisForm::StoreChoice(QAction* item, const char* column)
{
    item->setChecked(true);
    try {
        MainData->SetField(column, item->data().toInt());
    } catch (...) {
        // The tick stays on the choice the settings row holds.
        const int stored = MainData->FieldInt(column);
        if (QActionGroup* group = item->actionGroup())
            for (QAction* a : group->actions()) a->setChecked(a->data().toInt() == stored);
        throw;
    }
}

void TKelvarisForm::StoreTick(QAction* item, const char* column)
{
    // A checkable action has toggled its tick before this runs; a value
    // the settings row refuses takes the tick back.
    try {
        MainData->SetField(column, item->isChecked() ? 1 : 0);
    } catch (...) {
        item->setChecked(!item->isChecked());
        throw;
    }
}

void TKelvarisForm::Usebook1Click() { StoreTick(Usebook1, "USE_BOOK"); }

void TKelvarisForm::Animation1Click()
{
    StoreTick(Animation1, "ANIMATION");
    BoardForm->AnimationEnabled = Animation1->isChecked();
}

void TKelvarisForm::OnSkinClick(QAction* item)
{
    const int oldId = MainData->FieldInt("SKIN_ID");
    // Locked while the window is busy.
    if (Busy().Any()) {
        TickSkin(oldId);
        return;
    }
    const int id = item->data().toInt();
    SuspendAnalysis();
    TFinally resume{[this] { ResumeAnalysis(); }};
    // Every part of the skin loads before anything changes, and only a skin
    // that loaded is stored: a damaged one leaves the old skin whole.
    const QString earlier = GlobalModule ? GlobalModule->ProgramStyleSheet() : QString();
    const QRect bounds = geometry();
    TBoardSkin skin;
    try {
        const QString sheet = GlobalModule ? GlobalModule->ReadStyleSheet(id) : QString();
        skin = TBoardForm::ReadSkin(EngineBoard, id);
        UseSkinStyleSheet(id, sheet, earlier);
        try {
            MainData->SetField("SKIN_ID", id);
        } catch (...) {
            TakeBackSkinStyleSheet(earlier, bounds);
            throw;
        }
    } catch (...) {
        TickSkin(oldId);
        throw;
    }
    // The sizes that follow the sheet were taken as it went on.
    TickSkin(id);
    BoardForm->ApplySkin(std::move(skin));
    FormResize();
    RefreshBoard();
}

void TKelvarisForm::TickSkin(int skinId)
{
    for (QAction* a : popupSkins->actions()) a->setChecked(a->data().toInt() == skinId);
}

void TKelvarisForm::UseSkinStyleSheet(int skinId, const QString& sheet, const QString& earlier)
{
    // Qt's parse and the window's sizes show only once the sheet is on.
    if (!GlobalModule || sheet.isEmpty()) return;
    const QRect bounds = geometry();
    try {
        const TLayoutsStill still(*this);
        GlobalModule->ApplyStyleSheet(skinId, sheet, [this, &bounds] { CheckSkinnedWindow(SkinScreen(bounds)); });
    } catch (...) {
        TakeBackSkinStyleSheet(earlier, bounds);
        throw;
    }
    LayOutNow();
}

TRect TKelvarisForm::SkinScreen(const QRect& bounds)
{
    const TScreenLayout screens = ScreenLayout();
    const TRect* holding = AreaHoldingMost(ToRect(bounds), screens.Screens);
    return holding ? *holding : screens.WorkArea;
}

void TKelvarisForm::CheckSkinnedWindow(const TRect& screen)
{
    // Fonts and boxes beyond any screen made windows of thousands of pixels:
    // the window must fit the screen it is on at its least size, with the
    // sizes the sheet sets itself as well as those the window then gives its
    // panels (the sheet's come back whenever Qt styles the window again).
    const QSize asked = LeastSize();
    CheckFormUnderSkin(*this, "the main window", SizeToSkin().expandedTo(asked), screen);
    // Without these the window cannot be used, nor another skin chosen.
    TCaptionBar* caption = spKelvarisSkin->CaptionBar;
    CheckPartShows(*caption, "the caption bar", *this, false);
    for (TCaptionButton* b : {caption->SystemButton, caption->MinimizeButton, caption->MaximizeButton,
                              caption->RollUpButton, caption->CloseButton})
        if (b) CheckPartShows(*b, "the caption bar's " + b->objectName(), *this, false);
    CheckPartShows(*menuBar(), "the menu bar", *this, true);
    CheckPartShows(*spSkinToolBar2, "the tool bar", *this, true);
    CheckPartShows(*skinMenuSkins, "the Skins button", *this, true);
    CheckPartShows(*BoardForm, "the board", *this, false);
}

QSize TKelvarisForm::SizeToSkin()
{
    SizeStatusPanels();
    SizeClockLabels();
    SizeBoardPanel();
    SizeGaugeBox();
    return LeastSize();
}

void TKelvarisForm::AskPartsAgain()
{
    // A sheet changes what the parts ask for, and not every change reaches
    // the sizes the layouts keep of them; a layout within a layout keeps
    // its own until its window is laid out.
    const std::function<void(QLayout*)> forget = [&forget](QLayout* l) {
        if (!l) return;
        l->invalidate();
        for (int i = 0; QLayoutItem* item = l->itemAt(i); ++i) forget(item->layout());
    };
    for (QWidget* w : findChildren<QWidget*>()) {
        if (w->isWindow()) continue;
        forget(w->layout());
        w->updateGeometry();
    }
    forget(layout());
}

QSize TKelvarisForm::LeastSize()
{
    // Measured, not laid out (see TLayoutsStill).
    AskPartsAgain();
    QSize least = minimumSizeHint();
    // Rolled up, the window's parts are hidden and ask for nothing; what
    // they will ask for once it rolls down is its central part's least size.
    if (spKelvarisSkin->IsRolledUp()) {
        const QSize central = centralWidget()->minimumSizeHint();
        least = QSize(std::max(least.width(), central.width()), least.height() + central.height());
    }
    return least;
}

void TKelvarisForm::LayOutNow()
{
    AskPartsAgain();
    // New sizes climb to the window one layout at a time, through posted
    // requests; the window's own layout then takes its least size from them.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    if (QLayout* l = layout()) l->activate();
}

void TKelvarisForm::TakeBackSkinStyleSheet(const QString& earlier, const QRect& bounds)
{
    if (!GlobalModule) return;
    {
        const TLayoutsStill still(*this);
        GlobalModule->RevertStyleSheet(earlier);
    }
    SizeToSkin();
    LayOutNow();
    // The frame sized the window by the refused sheet's frame sizes, and
    // the window the panels it places itself by its boxes.
    setGeometry(bounds);
    FormResize();
}

QString TKelvarisForm::ChooseStartSkin()
{
    const int stored = MainData->FieldInt("SKIN_ID");
    std::vector<int> ids{stored};
    const TDataList& skins = MainData->qrySkins;
    for (int r = 0; r < skins.RowCount(); ++r)
        if (const int id = skins.Value(r, "ID").toInt(); id != stored) ids.push_back(id);
    int board = MainData->FieldInt("ENGINE_BOARD");
    if (board != BoardType10x10 && board != BoardTypeOctagon) board = BoardType8x8;
    QString failure;
    for (const int id : ids) {
        try {
            const QString sheet = GlobalModule ? GlobalModule->ReadStyleSheet(id) : QString();
            // Only read: the build shows the board, once there is a game to show.
            TBoardForm::ReadSkin(board, id);
            // The stored sheet is on since the data modules' start: refused
            // now, it goes off, and the next skin's comes on in its place.
            UseSkinStyleSheet(id, sheet, QString());
            if (id != stored) MainData->SetField("SKIN_ID", id);
            TickSkin(id);
            break;
        } catch (const std::exception& e) {
            if (id == stored) failure = QString::fromUtf8(e.what());
        }
    }
    if (!failure.isEmpty()) PlaceAsStored();
    return failure;
}

void TKelvarisForm::PlaceAsStored()
{
    // Shown with the stored sheet on, the window took that sheet's least
    // size, more than its screen where the sheet was refused for it: it
    // takes the bounds the settings keep, as the start gave them.
    const QRect placed = StoredBounds();
    if (!spKelvarisSkin->IsMaximized()) {
        if (size() != placed.size()) setGeometry(placed);
    } else if (screen() && size() != screen()->geometry().size()) {
        spKelvarisSkin->Restore();
        setGeometry(placed);
        spKelvarisSkin->Maximize();
    }
}

void TKelvarisForm::English1Click() { SetLanguage(LanguageEnglish); }
void TKelvarisForm::German1Click() { SetLanguage(LanguageGerman); }
void TKelvarisForm::Greek1Click() { SetLanguage(LanguageGreek); }

void TKelvarisForm::SetLanguage(int languageId)
{
    // Every caption of the new language is read before anything changes,
    // and the language is stored only once they all are: a language
    // database that cannot be read leaves the captions, the tick and the
    // stored language as they were.
    try {
        const std::vector<TCaptionText> captions = MainData->ReadCaptions(this, languageId);
        const TPanelCaptions panels = ReadPanelCaptions(languageId);
        MainData->SetField("LANGUAGE_ID", languageId);
        TMainData::ApplyCaptions(captions);
        UsePanelCaptions(panels);
    } catch (...) {
        CheckLanguage(MainData->FieldInt("LANGUAGE_ID"));
        throw;
    }
    CheckLanguage(languageId);
    RenderStatusPanels();
    menuBar()->update();
}

void TKelvarisForm::CheckLanguage(int languageId)
{
    English1->setChecked(languageId == LanguageEnglish);
    German1->setChecked(languageId == LanguageGerman);
    Greek1->setChecked(languageId == LanguageGreek);
}

void TKelvarisForm::AboutKelvaris1Click()
{
    auto* about = new TFrmAboutForm(this);
    about->exec();
    delete about;
}

} // namespace kelvaris
