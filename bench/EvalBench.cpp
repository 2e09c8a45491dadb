// Load time of each evaluation and the rate of Evaluate calls.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <vector>

#include "Commands.h"
#include "EvaluationClasses.h"
#include "GenericPatternEngine.h"
#include "MorvikEngine.h"
#include "Othello10x10PatternEngine.h"
#include "Othello8x8PatternEngine.h"
#include "OthelloOctPatternEngine.h"
#include "SyntheticEvaluation.h"
#include "TalsenEngine.h"

using namespace kelvaris;
namespace fs = std::filesystem;

namespace {

double Seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Positions from random games, with the side to move.
std::vector<std::pair<TBoard, int>> SamplePositions(TOthelloEngine& engine, int games, uint32_t seed)
{
    // Records each position before its move is made, so passes and finished games add nothing. The
    // fixed seed gives the same sample on every run, and the engine is left on the last game's
    // final position.
    std::mt19937 rng(seed);
    std::vector<std::pair<TBoard, int>> positions;
    for (int g = 0; g < games; ++g) {
        engine.NewGamePosition();
        for (;;) {
            TMoveList list;
            engine.GenerateMovesHashed(list);
            std::vector<TMoveRecord*> moves;
            for (TMoveRecord* m = list.First(); m; m = m->Next) moves.push_back(m);
            if (moves.empty()) {
                if (engine.GameOver()) break;
                engine.PlaySquare(PassMove);
                continue;
            }
            positions.emplace_back(engine.Board, engine.SideToMove);
            engine.MakeMove(*moves[rng() % moves.size()]);
            engine.SwitchPlayer();
        }
    }
    return positions;
}

// The engine written out for the evaluation's pattern set, when there is one.
template <class T>
std::unique_ptr<TOthelloPatternEngine> UnrolledEngine(std::shared_ptr<TEvaluation> e)
{
    // Chosen at compile time; an evaluation type without a written-out engine gives nullptr, and
    // Measure skips that engine.
    if constexpr (std::is_same_v<T, TMorvikEvaluation>)
        return std::make_unique<TMorvikEngine>("Morvik", 16, std::move(e));
    else if constexpr (std::is_same_v<T, TTalsenEvaluation>)
        return std::make_unique<TTalsenEngine>("Talsen", 16, std::move(e));
    else if constexpr (std::is_same_v<T, T10x10Evaluation>)
        return std::make_unique<TOthello10x10PatternEngine>("10x10", 16, std::move(e));
    else if constexpr (std::is_same_v<T, T8x8OctEvaluation>)
        return std::make_unique<TOthelloOctPatternEngine>("Octagon", 16, std::move(e));
    else
        return nullptr;
}

// Rates of Evaluate alone and of the one-ply step (quick make, evaluate,
// quick undo for every move, the full pair where the search uses it) over
// the sample positions.
void MeasureRates(TOthelloPatternEngine& engine, const std::vector<std::pair<TBoard, int>>& positions,
                  const char* label)
{
    // Each loop repeats whole passes over the sample until at least 0.5 s have gone by, so every
    // rate covers complete passes. sum takes in every result and is printed modulo 1000.
    int64_t calls = 0, sum = 0;
    auto t0 = std::chrono::steady_clock::now();
    double evalSeconds = 0;
    do {
        for (const auto& [board, side] : positions) {
            engine.SetPosition(board, side);
            for (int i = 0; i < 200; ++i) sum += engine.Evaluate();
            calls += 200;
        }
        evalSeconds = Seconds(t0);
    } while (evalSeconds < 0.5);

    int64_t steps = 0;
    double stepSeconds = 0;
    t0 = std::chrono::steady_clock::now();
    do {
        for (const auto& [board, side] : positions) {
            engine.SetPosition(board, side);
            for (int r = 0; r < 20; ++r)
                for (TEmptyNode* n = engine.EmptyList[0].Next; n->Square != 0; n = n->Next) {
                    TMoveRecord rec;
                    // A result of 0 means no move on that square; such squares are skipped and not
                    // counted as steps.
                    if (engine.ComputeMove(n->Square, rec) == 0) continue;
                    // As the one-ply search does: the full make where the
                    // evaluation reads the board.
                    const bool full = engine.BoardReadAfter(rec);
                    if (full) engine.MakeMove(rec);
                    else engine.MakeMoveQuick(rec);
                    engine.SwitchPlayer();
                    sum += engine.Evaluate();
                    engine.SwitchPlayer();
                    // Each undo matches the kind of make above, full or quick.
                    if (full) engine.UndoMove(rec);
                    else engine.UndoMoveQuick(rec);
                    ++steps;
                }
        }
        stepSeconds = Seconds(t0);
    } while (stepSeconds < 0.5);
    std::printf("    %-9s Evaluate %6.1f M/s  ComputeMove+quick make+eval+undo %5.1f M/s  (%lld)\n", label,
                calls / evalSeconds / 1e6, steps / stepSeconds / 1e6, static_cast<long long>(sum % 1000));
}

template <class T>
void Measure()
{
    const fs::path previous = fs::current_path();
    // The shipped files count only when NAME/NAME.coe exists in the current directory.
    const bool shipped = fs::exists(previous / T::EvaluationName / (std::string(T::EvaluationName) + ".coe"));
    fs::path scratch;
    if (!shipped) {
        // mkdtemp replaces the X's in place; the synthetic files are written there, so the
        // constructor below has files to read.
        std::string pattern = (fs::temp_directory_path() / "kelvaris-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary directory");
        scratch = pattern;
        fs::current_path(scratch);
        auto shell = EvaluationShell<T>();
        FillSyntheticWeights(*shell, 1);
        WriteSyntheticEvaluationFiles(*shell, 1);
    }
    std::shared_ptr<TEvaluation> evaluation;
    double load = 1e9;
    try {
        // Best of three: the machine's other work only adds.
        for (int i = 0; i < 3; ++i) {
            // The previous evaluation is released before the clock starts, and load starts at 1e9
            // so the first time read is kept.
            evaluation.reset();
            auto t0 = std::chrono::steady_clock::now();
            evaluation = std::make_shared<T>();
            load = std::min(load, Seconds(t0));
        }
    } catch (...) {
        fs::current_path(previous);
        if (!scratch.empty()) fs::remove_all(scratch);
        throw;
    }
    fs::current_path(previous);
    if (!scratch.empty()) fs::remove_all(scratch);

    // The generic engine runs on the evaluation from the last load, and its sample positions are
    // reused for every engine measured below.
    TGenericPatternEngine engine(T::BoardKind, evaluation, 16);
    const auto positions = SamplePositions(engine, 20, 7);

    std::printf("%-10s %-9s load %6.1f ms  %3d instances\n", T::EvaluationName, shipped ? "shipped" : "synthetic",
                load * 1000, engine.InstanceCount);
    MeasureRates(engine, positions, "generic");
    // Compiled only for 8x8 evaluations.
    if constexpr (T::BoardKind == BoardType8x8) {
        // The 8x8 engine's own move scan, with the pattern engine's loops.
        TOthello8x8PatternEngine loops("8x8", 16, evaluation);
        MeasureRates(loops, positions, "8x8");
    }
    if (auto unrolled = UnrolledEngine<T>(evaluation)) MeasureRates(*unrolled, positions, "unrolled");
}

} // namespace

// Takes no arguments and measures the four evaluations one after another.
int RunEval(const Args& args)
{
    if (!args.empty()) throw std::runtime_error("usage: eval");
    Measure<TMorvikEvaluation>();
    Measure<TTalsenEvaluation>();
    Measure<T10x10Evaluation>();
    Measure<T8x8OctEvaluation>();
    return 0;
}
