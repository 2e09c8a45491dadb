// The main window: menus and option commands, the engines and games of the
// chosen game kind, the frame and its layout, clocks, status panels and the
// move list. The play loop, the analysis worker and the book dialogs plug
// in through the members declared here (MainFormPlay, MainFormAnalysis,
// MainFormBook).
#pragma once

#include <QMainWindow>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "StatusPanel.h"
#include "AnalysisResult.h"
#include "PlayRules.h"
#include "Valcon.h"
#include "WindowGeometry.h"

class QAction;
class QActionGroup;
class QGroupBox;
class QLabel;
class QMenu;
class QProgressBar;
class QPushButton;
class QStatusBar;
class QTableWidget;
class QTimer;
class QToolBar;
class QToolButton;

namespace kelvaris {

class TAnalysisRunner;
class TBoardForm;
class TEvaluation;
class TFrmBookLearning;
class TFrmImproveBook;
class TGameInfo;
class TOthelloEngine;
class TProgressBarGauge;
class TRollPanel;
class TSkinFrame;
class TThreadedEngine;

// The work area and the screens the window may be placed on.
struct TScreenLayout {
    TRect WorkArea;
    std::vector<TRect> Screens;
};

class TKelvarisForm : public QMainWindow {
    Q_OBJECT
public:
    explicit TKelvarisForm(QWidget* parent = nullptr);
    ~TKelvarisForm() override;

    // Where the window reads the screens from; tests put a fixed layout here.
    static std::function<TScreenLayout()> ScreenLayout;
    // The screen that holds most of bounds (the work area when none does),
    // which a skin's windows must fit.
    static TRect SkinScreen(const QRect& bounds);

    // --- game kinds, engines and options ------------------------------------
    void FormShow();
    void NewGame();
    void ApplySearchSettings();
    // Builds engines and games for the settings row's game kind when it is not
    // the one built. A failed build keeps the engines, games and game kind it
    // had (ENGINE_ID written back), and throws.
    void InitEngines();
    void OpenBook(int boardType, const QString& bookName);
    void HookEngineEvents(bool on);
    void LockUI();
    void UnlockUI();
    void RefreshBoard();
    void SetLanguage(int languageId);
    bool IsComputerToMove() const;
    bool IsHumanToMove() const;

    // --- frame and layout ---------------------------------------------------
    void InitWindow();
    void FormResize();
    void LabelTimerTimer();
    void SizeBoardPanel();
    void SizeGaugeBox();
    // The bounds the settings keep, fitted to the screen at the least size.
    QRect StoredBounds() const;
    void PlaceCoordinateLabels(bool show);
    void ReleaseSplash();
    // Writes the window state to the settings row (once, at the end of the window).
    void FormDestroy();

    // --- clocks, status panels and move list --------------------------------
    void SetScoreText(const std::string& text);
    void SetNodesText(const std::string& text);
    void SetBestLineText(const std::string& text);
    void SetDepthText(const std::string& text);
    void SetMoveText(const std::string& text);
    void ResetStatusPanels();
    void ResetClocks();
    static QString FormatTime(int64_t ms);
    // Fills the move list, each entry fitted to its column.
    void RefreshMoveList();
    void ClearMoveList();
    void TimeTimerTimer();
    void SearchTimerTimer();
    void spBtnForceClick();
    // Runs the clock of the human to move when the game waits for that
    // human, and the start's messages have been read.
    void StartHumanClock();

    // --- play loop (MainFormPlay) -------------------------------------------
    void NextTurn();
    void OnBoardMove(QObject* sender, int move);
    int ComputeMove();
    void AnimateMove(int move);
    void action_KelvarisPlaysBlackExecute();
    void action_KelvarisPlaysWhiteExecute();
    void action_KelvarisObservesExecute();
    // The three player-mode commands: the colour stands, also over a self
    // play, which it ends.
    void ChoosePlayerMode(int computerColor);
    void Selfplay2Click();
    void action_ChangePlayerExecute();
    void ChangePlayerToMove();
    // Ticks the player-mode item of ComputerColor.
    void ShowPlayerMode();
    void action_TakeBackMoveExecute();
    void action_SetupBoardExecute();

    // --- analysis (MainFormAnalysis) ------------------------------------------
    void StartAnalysis();
    void StopAnalysis();
    void SuspendAnalysis();
    void ResumeAnalysis();
    void OnAnalysisResult(int move, int depth, double score, int bestMove);
    void mnuAnalyseModeClick();
    // The square the analysis shows highlighted (its best move so far).
    int AnalysisHighlight() const;

    // --- book learning and improvement (MainFormBook) -------------------------
    void LearnFinishedGame();
    void OnLearnStart();
    void OnLearnEnd();
    void OnLearnProgress(int value);
    void OnLearnCount(int value);
    void ImproveBook(); // "Add Games in Book..."

    // --- play loop helpers (MainFormPlay) -------------------------------------
    // The game-over step of the turn logic: result, learning, new game.
    void HandleGameOver();
    // The work under way that pumps events: while any runs, no command may
    // start a search or the analysis, or play on the games and engines.
    play::TBusy Busy() const { return {Searching, Learning, ImprovingBook, Building, PlayingMove}; }
    // The window closes: stops the search under way and ends every loop of
    // the play (self play, learning, improve-book games).
    void AbandonPlay();

    // --- option commands --------------------------------------------------------
    void action_Morvik8x8Execute();
    void action_Talsen8x8Execute();
    void action_10x10Execute();
    void action_OctagonExecute();
    void OnSearchDefinitionClick(QAction* item);
    void OnHashOptionClick(QAction* item);
    void OnBookRandomnessClick(QAction* item);
    void OnSkinClick(QAction* item);
    void Usebook1Click();
    void Animation1Click();
    void English1Click();
    void German1Click();
    void Greek1Click();
    void CheckLanguage(int languageId);
    void AboutKelvaris1Click();

    // --- state ------------------------------------------------------------------
    int LockCount = 0;
    TBoardForm* BoardForm = nullptr;
    TFrmBookLearning* BookLearningForm = nullptr;
    bool ShowWholeLine = true;
    QString EngineName;
    QString BookName;
    bool Searching = false;
    bool GameOver = false;
    bool Learning = false; // a finished game is being learned into the book
    bool Building = false; // the engines of a game kind are being built
    bool PlayingMove = false; // a move waits for its flip animation
    bool Closing = false;  // the window was asked to close; loops in progress end
    // A sheet is tried or taken back: the window's layouts stand still and
    // it places none of its panels (TLayoutsStill in MainForm.cpp).
    bool LayoutsStill = false;
    bool AnalyseMode = true;
    int ComputerColor = -1;
    bool FixedLevel = false;
    int64_t WhiteTime = 0, BlackTime = 0;
    int64_t WhiteUsed = 0, BlackUsed = 0;
    int WhiteTicks = 0, BlackTicks = 0;
    // Games before engines: a game and its book refer to their engine.
    std::unique_ptr<TOthelloEngine> MainEngine;
    std::unique_ptr<TOthelloEngine> AnalysisEngine;
    std::shared_ptr<TEvaluation> Evaluation;
    std::unique_ptr<TGameInfo> MainGame;
    std::unique_ptr<TGameInfo> AnalysisGame;
    int EngineBoard = 8;
    int EngineId = 0; // ENGINE_ID of the engines now built
    int64_t SearchStart = 0;
    TFixedSearchInfo SearchSettings{};
    TThreadedEngine* AnalysisThread = nullptr; // the running worker of AnalysisRunner
    TAnalysisRunner* AnalysisRunner = nullptr;
    int AnalysisBest = 0; // best move of the last analysis report
    bool SelfPlaying = false;
    bool SelfPlayModeChosen = false; // a player-mode command ends the running self play
    bool ImprovingBook = false;
    TFrmImproveBook* ImproveBookForm = nullptr;
    double HashBigness = 0.0;
    int64_t LastNodeCount = 0;
    bool RateShown = false; // a status tick has shown the rate of the running search
    TAnalysisResults AnalysisResults{};
    std::array<QLabel*, CoordinateLabelCount> CoordinateLabels{};

    // --- components ---------------------------------------------------------------
    QMenu* menu_Game = nullptr;
    QMenu* menu_NewGame = nullptr;
    QAction* menu_Quit = nullptr;
    QMenu* Settings1 = nullptr;
    QMenu* Playermode1 = nullptr;
    QMenu* mnuSearchOptions = nullptr;
    QMenu* mnuFixedDepth = nullptr;
    QMenu* mnuTimeDependet = nullptr;
    QMenu* Book1 = nullptr;
    QAction* Usebook1 = nullptr;
    QMenu* mnuBookRandomness = nullptr;
    QAction* AddGamesinBook1 = nullptr;
    QMenu* mnuHashOptions = nullptr;
    QMenu* Languages1 = nullptr;
    QAction* English1 = nullptr;
    QAction* German1 = nullptr;
    QAction* Greek1 = nullptr;
    QAction* Animation1 = nullptr;
    QAction* mnuAnalyseMode = nullptr;
    QMenu* Actions1 = nullptr;
    QAction* Changeplayertomove1 = nullptr; // the menu item of action_ChangePlayer
    QMenu* Help1 = nullptr;
    QAction* AboutKelvaris1 = nullptr;
    QMenu* popupEngine = nullptr;
    QMenu* popupSkins = nullptr;
    QToolBar* spSkinToolBar2 = nullptr;
    QToolButton* skinMenuEngine = nullptr;
    QToolButton* skinMenuSkins = nullptr;

    QAction* action_Morvik8x8 = nullptr;
    QAction* action_Talsen8x8 = nullptr;
    QAction* action_10x10 = nullptr;
    QAction* action_Octagon = nullptr;
    QAction* action_KelvarisPlaysBlack = nullptr;
    QAction* action_KelvarisPlaysWhite = nullptr;
    QAction* action_KelvarisObserves = nullptr;
    QAction* action_KelvarisSelfPlay = nullptr;
    QAction* action_TakeBackMove = nullptr;
    QAction* action_ChangePlayer = nullptr;
    QAction* action_SetupBoard = nullptr;
    QActionGroup* GameKindGroup = nullptr;   // radio group 1
    QActionGroup* PlayerModeGroup = nullptr; // radio group 2
    QActionGroup* SearchLevelGroup = nullptr;
    QActionGroup* HashGroup = nullptr;
    QActionGroup* SkinGroup = nullptr;
    QActionGroup* LanguageGroup = nullptr;
    QActionGroup* BookRandomnessGroup = nullptr;

    TRollPanel* pnlGameInformations = nullptr;
    QGroupBox* spShowTime = nullptr;
    QLabel* spBlackLabel = nullptr;
    QLabel* spWhiteLabel = nullptr;
    QLabel* spBlackTime = nullptr;
    QLabel* spWhiteTime = nullptr;
    QGroupBox* spSkinExPanel4 = nullptr;
    QTableWidget* spMovesGrid = nullptr;
    QGroupBox* spLabelPanel = nullptr;
    QWidget* spPaintPanel = nullptr;
    QWidget* spGaugeBox = nullptr;
    QPushButton* spBtnForce = nullptr;
    QProgressBar* loadProgressBar = nullptr;
    QStatusBar* StatStatusBar = nullptr;
    QStatusBar* StatStatusBar2 = nullptr;
    TStatusPanel* spDrawScore = nullptr;
    TStatusPanel* spDrawBestLine = nullptr;
    TStatusPanel* spDrawDepth = nullptr;
    TStatusPanel* spDrawMoves = nullptr;
    TStatusPanel* spDrawNodes = nullptr;
    TStatusPanel* spNodesPerSecond = nullptr;
    QTimer* TimeTimer = nullptr;
    QTimer* SearchTimer = nullptr;
    QTimer* LabelTimer = nullptr;
    TSkinFrame* spKelvarisSkin = nullptr; // the skinned frame: caption bar, border, menus

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateMenus();
    void CreateFrame();
    void BuildOptionMenus();
    void SelectGameKind(int engineId);
    void TickGameKind(const QString& engineName);
    void TickSkin(int skinId);
    // Puts the sheet of skin skinId on (an empty one leaves the style as it
    // is) and keeps it only when Qt parses it and the windows stay usable
    // with it (CheckSkinnedWindow, TGlobalModule::FormsCheck); otherwise
    // earlier goes back on and the error names the skin.
    void UseSkinStyleSheet(int skinId, const QString& sheet, const QString& earlier);
    // With the sheet on: the window and its parts fit screen at their least
    // size, text has a size to be read, and caption bar, menu bar, tool bar
    // with the Skins button and board keep a size to be seen. Throws naming
    // what is wrong.
    void CheckSkinnedWindow(const TRect& screen);
    // Puts earlier back on and the window into bounds.
    void TakeBackSkinStyleSheet(const QString& earlier, const QRect& bounds);
    // The sizes that follow the skin's fonts and boxes; gives the window's
    // least size with them.
    QSize SizeToSkin();
    // The window's least size as its parts now ask, measured without laying
    // the window out.
    QSize LeastSize();
    // Lays the window out at once with the sheet now on.
    void LayOutNow();
    // Every part is asked its sizes again, the layouts keeping none.
    void AskPartsAgain();
    // The window in the bounds the settings keep, after a stored skin was
    // refused at the start.
    void PlaceAsStored();
    // The stored skin, or the first that loads when it does not; gives the
    // stored skin's failure, empty when it loaded.
    QString ChooseStartSkin();
    // Enables the commands the lock and the lack of engines leave free.
    void EnableCommands();
    void BuildEngines(const QString& engineName);
    void LoadPanelCaptions();
    // The six panel captions in a language (throws when one cannot be
    // read), then their use.
    using TPanelCaptions = std::array<std::string, 6>;
    TPanelCaptions ReadPanelCaptions(int languageId) const;
    void UsePanelCaptions(const TPanelCaptions& captions);
    // Writes the choice of a radio item, or the tick of a toggle as 1 or 0;
    // a write the settings row refuses puts the tick back on what it holds.
    void StoreChoice(QAction* item, const char* column);
    void StoreTick(QAction* item, const char* column);
    void SizeStatusPanels();
    void SizeClockLabels();
    void ShowPanel(TStatusPanel* panel, const std::string& text);
    void ShowRate(const std::string& rate);
    void RenderStatusPanels();

    std::unique_ptr<TProgressBarGauge> Gauge;
    bool Shown = false;
    bool Destroyed = false;
    bool ClockHeld = false; // the start's messages are not read yet
    // The engines' last report per panel, kept so a language switch can
    // show the same figures under the new captions.
    std::string ScoreReport, NodesReport, BestLineReport, DepthReport, MoveReport, RateReport;
    // Captions of the six status panels in the user's language, in the order
    // score, nodes, best line, depth, move, nodes per second.
    TPanelCaptions PanelCaptions;
};

// The main window while it exists.
extern TKelvarisForm* KelvarisForm;

} // namespace kelvaris
