// Times the board view's drawing, analysis overlay and scaling on large
// views, or shows one board kind in a window for a screenshot.
//
//   kelvaris-boardbench [--data DIR] [--skin ID] [--rounds N]
//   kelvaris-boardbench [--data DIR] [--skin ID] --show 8|10|88 [--analysis | --setup] [--size PIXELS]
#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <vector>

#include <QVBoxLayout>

#include "BoardForm_U.h"
#include "DataRules.h"
#include "FrmSetupBoard_U.h"
#include "GameInfo.h"
#include "MainData_U.h"
#include "PlainEngine.h"
#include "SkinFrame.h"

using namespace kelvaris;

namespace {

// A game played from the start for as many random plies as asked, stopping early at game end. The
// engine is built in the initializer list, so it exists before the body passes it to Game.
struct TPlay {
    explicit TPlay(int boardType, int plies) : Engine(std::make_unique<TPlainEngine>(boardType, 12))
    {
        Game.SetEngine(Engine.get());
        Game.NewGame();
        // A fixed seed makes each board kind reach the same position on every run, so timings
        // compare across runs.
        std::mt19937 random(7);
        for (int i = 0; i < plies && !Game.IsGameOver(); ++i) {
            TMoveList list;
            Engine->GenerateMovesHashed(list);
            std::vector<int> moves;
            for (const TMoveRecord* m = list.First(); m; m = m->Next) moves.push_back(m->Square);
            // With no legal move the side passes; otherwise the seeded generator picks one of the
            // generated moves.
            Game.MakeMove(moves.empty() ? PassMove : moves[random() % moves.size()]);
        }
    }
    // Declared before Game, so it is constructed first and destroyed after Game.
    std::unique_ptr<TPlainEngine> Engine;
    TGameInfo Game;
};

// Analysis results on every legal move, the first highlighted.
TAnalysisResults Results(TGameInfo& game, int& highlight)
{
    TAnalysisResults r{};
    TMoveList list;
    game.Engine->GenerateMovesHashed(list);
    highlight = 0;
    int i = 0;
    for (const TMoveRecord* m = list.First(); m; m = m->Next, ++i) {
        // Made-up scores spread over -4000000 to 4999999, with the second field cycling 8 to 12.
        // Move 0 gets {-4000000, 8}; move 1 gets {1234567 - 4000000 = -2765433, 9}.
        r[m->Square] = {static_cast<int32_t>((i * 1234567) % 9000000 - 4000000), 8 + i % 5};
        // highlight ends as the first move's square, and stays 0 when there is no legal move.
        if (!highlight) highlight = m->Square;
    }
    return r;
}

// Median of rounds timings of f in milliseconds.
double Median(int rounds, const std::function<void(int)>& f)
{
    std::vector<double> ms;
    QElapsedTimer t;
    for (int i = 0; i < rounds; ++i) {
        t.start();
        f(i);
        ms.push_back(t.nsecsElapsed() / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    // Takes the upper middle for an even count: 200 rounds give the 101st smallest time. rounds
    // must be at least 1, or ms is empty.
    return ms[ms.size() / 2];
}

int Bench(int skin, int rounds)
{
    std::printf("%-8s %6s %9s %9s %9s %9s %9s\n", "board", "view", "draw", "analysis", "paint", "fast", "smooth");
    // Each board kind is timed at 1000 and 700 pixels, with a fresh game and view for each row.
    for (int kind : {BoardType8x8, BoardType10x10, BoardTypeOctagon})
        for (int size : {1000, 700}) {
            TPlay play(kind, 30);
            TBoardForm view;
            view.SetGame(&play.Game);
            view.LoadSkin(kind, skin);
            view.ResizeBoard(size, size, true);
            view.show();
            // Pending show and resize events are handled once here, so none of them land inside a
            // timed call.
            QApplication::processEvents();
            int highlight = 0;
            const TAnalysisResults results = Results(play.Game, highlight);
            const double draw = Median(rounds, [&](int) { view.DrawBoard(true); });
            const double analysis = Median(rounds, [&](int) { view.ShowAnalysis(results, highlight); });
            // repaint paints at once rather than scheduling, so the whole paint falls inside the
            // timed call.
            const double paint = Median(rounds, [&](int) { view.repaint(); });
            // A size change per round, as while the window is dragged.
            const double fast =
                Median(rounds, [&](int i) { view.ResizeBoard(size - 1 - i % 2, size - 1 - i % 2, false); });
            // A quarter of the rounds, but never fewer than 3: 200 rounds give 50, and 8 rounds
            // give 3.
            const double smooth = Median(std::max(rounds / 4, 3), [&](int) { view.ResizeBoard(size, size, true); });
            std::printf("%-8s %6d %8.3fms %8.3fms %8.3fms %8.3fms %8.3fms\n",
                        kind == 8    ? "8x8"
                        : kind == 10 ? "10x10"
                                     : "octagon",
                        size, draw, analysis, paint, fast, smooth);
        }
    // Each lambda runs at once on a throwaway view, to report the width of the 8x8 and 10x10 board
    // pictures that the skin loads.
    std::printf(
        "board pictures: 8x8 %dpx, 10x10 %dpx; a view wider than its picture is stretched when painted\n",
        [&] {
            TBoardForm v;
            v.LoadSkin(8, skin);
            return v.BoardPicture.width();
        }(),
        [&] {
            TBoardForm v;
            v.LoadSkin(10, skin);
            return v.BoardPicture.width();
        }());
    return 0;
}

// The view at 1000 pixels in a window of the program's skinned frame, with
// the skin's style sheet on every widget, as in the program.
void BenchFramed(TMainData& data, int skin, int rounds)
{
    const auto record = data.SearchSkin(skin);
    // Without a skin row for this id, the framed benchmark prints nothing.
    if (!record) return;
    const std::string sheet = UncompressStyleSheet(reinterpret_cast<const uint8_t*>(record->Skin.constData()),
                                                   static_cast<std::size_t>(record->Skin.size()));
    // Set on the application, the sheet reaches every widget, the frame and the view included. It
    // is cleared again at the end so that nothing after it is styled.
    qApp->setStyleSheet(QString::fromStdString(sheet));
    std::printf("in the skinned frame with the skin's style sheet:\n%-8s %6s %9s %9s %9s\n", "board", "view", "draw",
                "paint", "fast");
    for (int kind : {BoardType8x8, BoardType10x10, BoardTypeOctagon}) {
        const int size = 1000;
        TPlay play(kind, 30);
        QWidget window;
        TFrameStyle style;
        // Every caption button and sizing are switched on, so the frame carries its full caption
        // as in the program.
        style.SystemMenu = style.Minimize = style.Maximize = style.RollUp = style.Close = style.Sizeable = true;
        auto* frame = new TSkinFrame(&window, style);
        auto* fill = new QVBoxLayout(&window);
        // Zero margins, so the view alone fills the window's layout.
        fill->setContentsMargins(0, 0, 0, 0);
        auto* view = new TBoardForm(&window);
        fill->addWidget(view);
        view->SetGame(&play.Game);
        view->LoadSkin(kind, skin);
        // The frame's borders on both sides and its caption are added to size. With border 4 and
        // caption 24, the window is 1008 by 1032.
        window.resize(size + 2 * frame->BorderWidth(), size + 2 * frame->BorderWidth() + frame->CaptionHeight());
        window.show();
        QApplication::processEvents();
        // The board is sized only after the window is shown and its events handled.
        view->ResizeBoard(size, size, true);
        const double draw = Median(rounds, [&](int) { view->DrawBoard(true); });
        const double paint = Median(rounds, [&](int) { view->repaint(); });
        const double fast =
            Median(rounds, [&](int i) { view->ResizeBoard(size - 1 - i % 2, size - 1 - i % 2, false); });
        std::printf("%-8s %6d %8.3fms %8.3fms %8.3fms\n",
                    kind == 8    ? "8x8"
                    : kind == 10 ? "10x10"
                                 : "octagon",
                    size, draw, paint, fast);
    }
    qApp->setStyleSheet(QString());
}

int ShowSetup(int skin, int kind)
{
    // play and dlg live on the heap for as long as the event loop runs; the dialog shows play's
    // game.
    auto* play = new TPlay(kind, 24);
    auto* dlg = new TFrmSetupBoard;
    dlg->SetGame(&play->Game);
    dlg->BoardView->LoadSkin(kind, skin);
    dlg->move(20, 20);
    dlg->show();
    return QApplication::exec();
}

int Show(int skin, int kind, int size, bool analysis)
{
    auto* play = new TPlay(kind, 24);
    auto* view = new TBoardForm;
    view->setWindowTitle(QString("Board %1, skin %2").arg(kind).arg(skin));
    view->SetGame(&play->Game);
    view->LoadSkin(kind, skin);
    view->ResizeBoard(size, size, true);
    view->move(20, 20);
    view->show();
    if (analysis) {
        int highlight = 0;
        const TAnalysisResults results = Results(play->Game, highlight);
        view->ShowAnalysis(results, highlight);
    } else {
        view->DrawBoard(true);
    }
    return QApplication::exec();
}

} // namespace

int main(int argc, char** argv)
{
    QString data = ".";
    int skin = 1, rounds = 200, show = 0, size = 640;
    bool analysis = false, setup = false;
    for (int i = 1; i < argc; ++i) {
        // Returns the option's value and moves i past it. A last option with no value ends the
        // program with code 2.
        const auto next = [&]() -> const char* {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "%s needs a value\n", argv[i]);
                std::exit(2);
            }
            return argv[++i];
        };
        if (!std::strcmp(argv[i], "--data")) data = next();
        else if (!std::strcmp(argv[i], "--skin")) skin = std::atoi(next());
        else if (!std::strcmp(argv[i], "--rounds")) rounds = std::max(1, std::atoi(next()));
        else if (!std::strcmp(argv[i], "--show")) show = std::atoi(next());
        else if (!std::strcmp(argv[i], "--size")) size = std::atoi(next());
        else if (!std::strcmp(argv[i], "--analysis")) analysis = true;
        else if (!std::strcmp(argv[i], "--setup")) setup = true;
        else {
            std::fprintf(stderr, "unknown option %s\n", argv[i]);
            return 2;
        }
    }
    // Benchmarks run without a display on the offscreen platform unless QT_QPA_PLATFORM is already
    // set. This must happen before QApplication is constructed.
    if (!show && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    try {
        // The data module is built from the --data folder before any mode runs, and stays alive
        // until main returns.
        TMainData md(nullptr, data);
        // --setup counts only together with --show.
        if (show && setup) return ShowSetup(skin, show);
        if (show) return Show(skin, show, size, analysis);
        // The plain benchmark's code is returned; the framed run after it reports no code.
        const int rc = Bench(skin, rounds);
        BenchFramed(md, skin, rounds);
        return rc;
    } catch (const std::exception& e) {
        // Any std::exception from the data module or a mode ends the run with its message and code
        // 1.
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}
