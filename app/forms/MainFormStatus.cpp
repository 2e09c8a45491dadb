// The main window's clocks, status panels, force button and move list.
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTableWidget>
#include <QTimer>

#include <algorithm>
#include <string>

#include "CaptionIds.h"
#include "ClockText.h"
#include "GameInfo.h"
#include "MainData_U.h"
#include "MainForm.h"
#include "MoveListText.h"
#include "OthelloEngine.h"
#include "PlainText.h"
#include "Platform.h"
#include "StatusPanel.h"
#include "StatusText.h"

namespace kelvaris {

namespace {

// The order must match TPanelCaptions and the panels array in ReadPanelCaptions: each value
// indexes both.
enum TPanel { ScorePanel, NodesPanel, BestLinePanel, DepthPanel, MovePanel, RatePanel };

QString Q(const std::string& s) { return QString::fromStdString(s); }

} // namespace

// Captions are read in the language the LANGUAGE_ID field names, then stored and used to size the
// panels and clocks.
void TKelvarisForm::LoadPanelCaptions() { UsePanelCaptions(ReadPanelCaptions(MainData->FieldInt("LANGUAGE_ID"))); }

TKelvarisForm::TPanelCaptions TKelvarisForm::ReadPanelCaptions(int languageId) const
{
    const QLabel* panels[] = {spDrawScore, spDrawNodes, spDrawBestLine, spDrawDepth, spDrawMoves, spNodesPerSecond};
    TPanelCaptions captions;
    for (std::size_t i = 0; i < captions.size(); ++i) {
        // A panel's tag property less CaptionTagBase gives its caption id. The loop runs over
        // captions.size(), so panels must hold at least that many labels, in enum order.
        const int id = panels[i]->property(TagProperty).toInt() - CaptionTagBase;
        captions[i] = MainData->GetCaption(id, languageId).toStdString();
    }
    return captions;
}

void TKelvarisForm::UsePanelCaptions(const TPanelCaptions& captions)
{
    // Stored before sizing, since both sizing methods measure with PanelCaptions.
    PanelCaptions = captions;
    SizeStatusPanels();
    SizeClockLabels();
}

void TKelvarisForm::SizeStatusPanels()
{
    // Each panel asks for the width of its caption with a long usual value,
    // in the language shown; Bestline and n/sec share what is left. The
    // texts never size a panel, so a long best line cannot widen the window.
    // The window is no narrower than every caption with a usual value.
    const auto width = [this](TStatusPanel* panel, std::size_t caption, bool colon,
                              std::initializer_list<const char*> samples) {
        // The widest sample wins. Only captions and samples are measured, never the reports the
        // panels hold.
        int w = 0;
        for (const char* sample : samples) {
            const std::string text = colon ? ColonText(PanelCaptions[caption], sample)
                                           : PanelText(PanelCaptions[caption], sample);
            w = std::max(w, panel->WidthFor(Q(text)));
        }
        return w;
    };
    const auto fit = [&](TStatusPanel* panel, std::size_t caption, bool colon,
                         std::initializer_list<const char*> samples) {
        const int w = width(panel, caption, colon, samples);
        // The preferred and minimum widths are set alike, so these panels keep their caption
        // width.
        panel->SetPreferredWidth(w);
        panel->setMinimumWidth(w);
    };
    // Two samples, so that a percentage score and a book score both fit.
    fit(spDrawScore, ScorePanel, false, {"-64  [100%]", "-12.345(Book)"});
    fit(spDrawDepth, DepthPanel, false, {"60"});
    fit(spDrawMoves, MovePanel, true, {"[30/30] j10"});
    // The node panel's text starts with a blank of its own.
    fit(spDrawNodes, NodesPanel, true, {"  8888888888"});
    // A preferred width of 0 keeps the panel from asking for room; its minimum still holds its
    // caption and a short line.
    spDrawBestLine->SetPreferredWidth(0);
    spDrawBestLine->setMinimumWidth(width(spDrawBestLine, BestLinePanel, false, {"f5 d6 c3 d3 "}));
    spNodesPerSecond->SetPreferredWidth(0);
    spNodesPerSecond->setMinimumWidth(width(spNodesPerSecond, RatePanel, true, {"88888888"}));
}

void TKelvarisForm::SizeClockLabels()
{
    // Measured with the skin's font and box, so that the longest caption
    // and a full clock both show whole in every language.
    const auto boxWidth = [](QLabel* l, const QString& text) {
        // The hint grows with the minimum the last language left.
        l->setMinimumWidth(0);
        // Polished first, so that the skin's font, border and padding are in the hint.
        l->ensurePolished();
        const QString shown = l->text();
        // The hint less the width of the present text leaves the box around it. For example, a
        // hint of 90 and a text of 60 leave a box of 30, so a clock text 70 wide needs 100.
        const int box = l->sizeHint().width() - l->fontMetrics().horizontalAdvance(shown);
        return box + l->fontMetrics().horizontalAdvance(text);
    };
    const int caption = std::max(boxWidth(spBlackLabel, spBlackLabel->text()), boxWidth(spWhiteLabel, spWhiteLabel->text()));
    // Both captions get the wider one's width, and both clocks below likewise.
    for (QLabel* l : {spBlackLabel, spWhiteLabel}) l->setMinimumWidth(caption);
    const int clock = std::max(boxWidth(spBlackTime, "00:00:00.0"), boxWidth(spWhiteTime, "00:00:00.0"));
    for (QLabel* l : {spBlackTime, spWhiteTime}) l->setMinimumWidth(clock);
}

void TKelvarisForm::ShowPanel(TStatusPanel* panel, const std::string& text)
{
    panel->setText(Q(text));
    // The tip is taken from the text just set, so it always matches the panel and shows any markup
    // in it as plain text.
    panel->setToolTip(PlainToolTip(panel->text()));
}

void TKelvarisForm::RenderStatusPanels()
{
    // Redraws every panel from its stored report with the current captions, giving each the same
    // caption form as its setter does.
    ShowPanel(spDrawScore, PanelText(PanelCaptions[ScorePanel], ScoreReport));
    // The leading blank matches the one in the node panel's sizing sample.
    ShowPanel(spDrawNodes, " " + ColonText(PanelCaptions[NodesPanel], NodesReport));
    ShowPanel(spDrawBestLine, PanelText(PanelCaptions[BestLinePanel], BestLineReport));
    ShowPanel(spDrawDepth, PanelText(PanelCaptions[DepthPanel], DepthReport));
    ShowPanel(spDrawMoves, ColonText(PanelCaptions[MovePanel], MoveReport));
    ShowPanel(spNodesPerSecond, ColonText(PanelCaptions[RatePanel], RateReport));
}

void TKelvarisForm::SetScoreText(const std::string& text)
{
    // The raw report is kept apart from the caption, so RenderStatusPanels can draw it again in
    // another language.
    ScoreReport = text;
    ShowPanel(spDrawScore, PanelText(PanelCaptions[ScorePanel], text));
}

void TKelvarisForm::SetNodesText(const std::string& text)
{
    NodesReport = text;
    ShowPanel(spDrawNodes, " " + ColonText(PanelCaptions[NodesPanel], text));
}

void TKelvarisForm::SetBestLineText(const std::string& text)
{
    BestLineReport = text;
    ShowPanel(spDrawBestLine, PanelText(PanelCaptions[BestLinePanel], text));
}

void TKelvarisForm::SetDepthText(const std::string& text)
{
    DepthReport = text;
    ShowPanel(spDrawDepth, PanelText(PanelCaptions[DepthPanel], text));
}

void TKelvarisForm::SetMoveText(const std::string& text)
{
    MoveReport = text;
    ShowPanel(spDrawMoves, ColonText(PanelCaptions[MovePanel], text));
}

void TKelvarisForm::ShowRate(const std::string& rate)
{
    RateReport = rate;
    ShowPanel(spNodesPerSecond, ColonText(PanelCaptions[RatePanel], RateReport));
}

void TKelvarisForm::ResetStatusPanels()
{
    // Empty reports leave each panel with only its caption.
    SetScoreText({});
    SetNodesText({});
    SetBestLineText({});
    SetDepthText({});
    SetMoveText({});
    // The rate belongs to the same search as the others.
    ShowRate({});
}

void TKelvarisForm::SearchTimerTimer()
{
    // No game or engine means no report this tick: node counts and the rate stay as they were.
    if (!MainGame || !MainGame->Engine) return;
    TOthelloEngine& engine = *MainGame->Engine;
    // Asks the engine to report its node count before it is read below.
    engine.ReportNodes();
    // ShowForceButton decides from the searching flag, the current tick and SearchStart. The
    // button is only shown here, never hidden.
    if (ShowForceButton(Searching, GetTickCount64(), SearchStart)) spBtnForce->show();
    // The rate comes from the node count now and at the last tick.
    ShowRate(std::to_string(NodesPerSecond(engine.NodeCount, LastNodeCount)));
    if (Searching) RateShown = true;
    // Stored after the rate, so the next tick measures the nodes since this one.
    LastNodeCount = engine.NodeCount;
}

void TKelvarisForm::spBtnForceClick()
{
    // Only asks the engine to stop; without a game or engine the click does nothing.
    if (MainGame && MainGame->Engine) MainGame->Engine->StopSearch();
}

QString TKelvarisForm::FormatTime(int64_t ms) { return Q(kelvaris::FormatTime(ms)); }

void TKelvarisForm::ResetClocks()
{
    WhiteUsed = BlackUsed = 0;
    WhiteTicks = BlackTicks = 0;
    // At a fixed level the clocks show zero and the game's clock is set to 2000000000 on each side
    // instead of the configured times.
    if (FixedLevel) {
        spBlackTime->setText("00:00:00.0");
        spWhiteTime->setText("00:00:00.0");
        if (MainGame) MainGame->SetClock(2000000000, 2000000000);
    } else {
        // Otherwise both clocks start from BlackTime and WhiteTime, in the game and on the labels
        // alike.
        if (MainGame) MainGame->SetClock(BlackTime, WhiteTime);
        spBlackTime->setText(FormatTime(BlackTime));
        spWhiteTime->setText(FormatTime(WhiteTime));
    }
}

void TKelvarisForm::StartHumanClock()
{
    // Every condition must hold: a game that is not over, the window not closing, the clock not
    // held, and a human to move. Otherwise the timer is not started.
    if (MainGame && !Closing && !ClockHeld && IsHumanToMove() && !MainGame->IsGameOver()) TimeTimer->start();
}

void TKelvarisForm::TimeTimerTimer()
{
    if (!MainGame) return;
    // Any side to move other than Black runs White's clock.
    if (MainGame->SideToMove != Black) {
        spWhiteTime->setText(Q(ClockTickText(FixedLevel, WhiteTime, WhiteTicks)));
        // The count goes up after the text, so a first tick shows the text for count 0.
        ++WhiteTicks;
    } else {
        spBlackTime->setText(Q(ClockTickText(FixedLevel, BlackTime, BlackTicks)));
        ++BlackTicks;
    }
}

void TKelvarisForm::ClearMoveList() { spMovesGrid->setRowCount(0); }

void TKelvarisForm::RefreshMoveList()
{
    // Two equal columns within what the scroll bar leaves of the grid: the
    // grid's own width would put part of the white column under it.
    spMovesGrid->horizontalHeader()->setDefaultSectionSize(std::max(1, spMovesGrid->viewport()->width() / 2));
    // Columns are sized even when there is no game; the rows are then left as they are.
    if (!MainGame) return;
    const TGameInfo& game = *MainGame;
    const TMoveListCells cells = MoveListCells(
        game.MoveCount, [&game](int i) -> const TGameMove& { return game.Move(i); },
        [&game](int square) { return game.Engine ? game.Engine->MoveToText(square) : std::to_string(square); });
    // The view draws a cell's text inside this margin on either side.
    const int margin = spMovesGrid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, spMovesGrid) + 1;
    const QFontMetrics metrics(spMovesGrid->font());
    const auto width = [&metrics](const std::string& text) { return metrics.horizontalAdvance(Q(text)); };
    const int needed = static_cast<int>(cells.Rows.size());
    // Rows only grow here, and always to an even count: 7 moves need 8 rows. ClearMoveList is what
    // empties the grid.
    if (spMovesGrid->rowCount() < needed) spMovesGrid->setRowCount(needed + needed % 2);
    for (int row = 0; row < spMovesGrid->rowCount(); ++row)
        for (int column = 0; column < 2; ++column) {
            // Rows past the moves are blanked, so entries from a longer earlier list do not stay.
            const std::string text = row < needed ? cells.Rows[static_cast<std::size_t>(row)][column] : std::string();
            const int room = spMovesGrid->columnWidth(column) - 2 * margin;
            // Existing items are reused; a missing one is made and given to the grid, which owns
            // it.
            QTableWidgetItem* item = spMovesGrid->item(row, column);
            if (!item) {
                item = new QTableWidgetItem;
                spMovesGrid->setItem(row, column, item);
            }
            // Each entry is fitted to the room its column leaves inside both margins.
            item->setText(Q(FittedEntryText(text, room, width)));
        }
    // A negative row means nothing is selected, so any old selection is cleared.
    if (cells.SelectedRow >= 0) {
        spMovesGrid->setCurrentCell(cells.SelectedRow, cells.SelectedColumn);
        spMovesGrid->scrollToItem(spMovesGrid->item(cells.SelectedRow, cells.SelectedColumn));
    } else {
        spMovesGrid->clearSelection();
    }
}

} // namespace kelvaris
