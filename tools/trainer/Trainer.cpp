/*
 * Runs the training of one evaluation and the tools around it. Train loops over rounds. Each round
 * plays self-play games in chunks with the weights of the round before, saves every chunk to its
 * own file, collects the labelled samples of this and earlier rounds, fits new weights and saves
 * them as params-<round>.bin. After the last round it fits the ProbCut tables on that round's
 * positions and writes the evaluation files. Every saved file is a resume point: finished rounds,
 * chunks and tables are read back instead of redone, and a round's config.txt must match the
 * current settings.
 */
#include "Trainer.h"

#include <algorithm>
#include <chrono>
#include <atomic>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>
#include <stdexcept>

#include "Engines.h"
#include "EvalFiles.h"
#include "EvaluationClasses.h"
#include "Expert.h"
#include "Parallel.h"
#include "Samples.h"

namespace kelvaris::trainer {

namespace fs = std::filesystem;

namespace {

// Formats into a 1024-byte buffer; vsnprintf cuts longer output at 1023 characters.
std::string Format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* fmt, ...)
{
    char buf[1024];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    return buf;
}

template <class Table>
void ReadTable(const fs::path& file, Table& table)
{
    std::ifstream in(file, std::ios::binary);
    // The file must be exactly the size of the table, whose bytes are read raw.
    if (!in || fs::file_size(file) != sizeof table) throw std::runtime_error(file.string() + " is not a statistics table");
    in.read(reinterpret_cast<char*>(&table), sizeof table);
    if (!in) throw std::runtime_error(file.string() + " is cut short");
}

// One held-out line: squares a1..h1, a2.., the side to move, best move and score.
std::string HeldOutLine(const TBoard& board, int side, int best, int score)
{
    std::string s;
    for (int r = 1; r <= 8; ++r)
        for (int c = 1; c <= 8; ++c) {
            // The board has a border: square (r, c) sits at 10 * r + c.
            const int v = board[10 * r + c];
            s += v == Black ? 'X' : v == White ? 'O' : '-';
        }
    s += side == Black ? " X ; " : " O ; ";
    // Moves are numbered like board squares: 34 is column 4, row 3, written D3.
    s += best == PassMove ? std::string("PA") : std::string(1, static_cast<char>('A' + best % 10 - 1)) + std::to_string(best / 10);
    // The score carries its sign, as in :+6 or :-2.
    s += Format(":%+d", score);
    return s;
}

struct TTimer {
    std::chrono::steady_clock::time_point Start = std::chrono::steady_clock::now();
    double Seconds() const
    {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
    }
};

std::string StageLine(const std::vector<double>& mae, const std::vector<int64_t>& counts)
{
    std::string s;
    // Every entry but the last is a stage, shown as a dash when it has no positions; the last
    // entry is the total.
    for (std::size_t i = 0; i + 1 < mae.size(); ++i)
        s += counts[i] ? Format(" %5.2f", mae[i]) : std::string("     -");
    s += Format("  | all %.3f (%lld)", mae.back(), static_cast<long long>(counts.back()));
    return s;
}


struct TRoundData {
    std::vector<TSample> Train, Test;
};

fs::path ChunkFile(const fs::path& dir, int round, int chunk)
{
    // Round 3, chunk 7 is round-3/chunk-0007.bin under dir.
    return dir / Format("round-%d", round) / Format("chunk-%04d.bin", chunk);
}

int CountChunks(const fs::path& dir, int round)
{
    // Counts from chunk 0 up to the first missing file.
    int n = 0;
    while (fs::exists(ChunkFile(dir, round, n))) ++n;
    return n;
}

// The training set of a round: exact labels of every round so far, search
// labels of the latest rounds; the held-out games of the round measure the fit.
TRoundData CollectRound(const TTrainConfig& c, const fs::path& dir, int round)
{
    TRoundData d;
    for (int r = 0; r <= round; ++r) {
        // Exact labels come from every round, search labels only from the last KeepRounds rounds:
        // with KeepRounds 2 and round 5, from rounds 4 and 5.
        const bool searchToo = r > round - c.KeepRounds;
        // Earlier rounds may have played more or fewer games than this one.
        const int roundChunks = CountChunks(dir, r);
        for (int chunk = 0; chunk < roundChunks; ++chunk) {
            std::vector<TSample> samples = LoadSamples(ChunkFile(dir, r, chunk));
            // Labels are formed again from the stored values with the configured Lambda, whatever
            // blend the chunk was written with.
            LabelGames(samples, c.Lambda);
            for (TSample& s : samples) {
                // Every HoldOutEvery-th game, game 0 included, is held out; only the current
                // round's held-out games are measured, and earlier rounds' are dropped.
                if (s.Game % c.HoldOutEvery == 0) {
                    if (r == round) d.Test.push_back(s);
                    continue;
                }
                if (s.Source != TLabelSource::Exact) {
                    if (!searchToo) continue;
                    s.Weight = static_cast<float>(c.SearchWeight);
                } else if ((s.Board.Own[0] | s.Board.Own[1]) == 0) {
                    s.Weight = static_cast<float>(c.WipeOutWeight);
                } else if ((s.Board.Opp[0] | s.Board.Opp[1]) == 0) {
                    continue; // the winner's view of a wipe-out: no search evaluates it
                }
                d.Train.push_back(s);
            }
        }
    }
    // Expert samples join every round; their held-out games are always tested, and their search
    // labels take ExpertSearchWeight.
    if (!c.Expert.empty()) {
        std::vector<TSample> expert = LoadExpertSamples(c.Expert);
        LabelGames(expert, c.Lambda);
        for (TSample& s : expert) {
            if (s.Game % c.HoldOutEvery == 0) {
                d.Test.push_back(s);
                continue;
            }
            if (s.Source != TLabelSource::Exact) s.Weight = static_cast<float>(c.ExpertSearchWeight);
            d.Train.push_back(s);
        }
    }
    return d;
}

std::vector<float> FitRound(const TTrainConfig& c, const TFeatureSet& f, const TRoundData& data,
                            const std::vector<float>& start, int threads, const TLog& log, int round)
{
    log(Format("round %d: fitting %zu positions (%zu held out)", round, data.Train.size(), data.Test.size()));
    TTimer fitTimer;
    TFitOptions fitOptions = c.Fit;
    fitOptions.Threads = threads;
    TFitReport report;
    // The progress callback logs every 100th iteration.
    auto params = FitWeights(f, data.Train, fitOptions, start, &report, [&](int it, double residual) {
        if (it % 100 == 0) log(Format("  iteration %d, residual %.2e", it, residual));
    });
    log(Format("round %d: fit %d rows, %d iterations, residual %.2e, training error %.3f, %.0f s", round,
               report.Rows, report.Iterations, report.Residual, report.TrainMae, fitTimer.Seconds()));
    std::vector<TSample> exactTest, searchTest, exactTrain;
    // Errors are reported separately for held-out exact labels, held-out search labels and
    // training rows with exact labels, each broken down by stage.
    for (const TSample& s : data.Test) (s.Source == TLabelSource::Exact ? exactTest : searchTest).push_back(s);
    for (const TSample& s : data.Train)
        if (s.Source == TLabelSource::Exact) exactTrain.push_back(s);
    std::vector<int64_t> counts;
    // counts is filled again by each call, so each line shows its own counts.
    auto trained = MeanAbsoluteError(f, params, exactTrain, &counts, threads);
    log("  training positions, exact labels, error by stage:" + StageLine(trained, counts));
    auto mae = MeanAbsoluteError(f, params, exactTest, &counts, threads);
    log("  held-out games, exact labels, error by stage:" + StageLine(mae, counts));
    mae = MeanAbsoluteError(f, params, searchTest, &counts, threads);
    log("  held-out games, search labels, error by stage:" + StageLine(mae, counts));
    return params;
}

} // namespace

// The SelfPlay initialisers follow the field order of TSelfPlayOptions: random plies from 2 to 12
// (8x8) or 16, depth 4, epsilon 0.05, exact at 18 or 14 empties, Lambda 0.7, no opponent, no
// wipe-out boards.
TTrainConfig DefaultConfig(const std::string& name)
{
    const TEvalKind& kind = EvalKindByName(name);
    TTrainConfig c;
    c.Name = kind.Name;
    if (kind.BoardKind == BoardType8x8) {
        c.SelfPlay = {2, 12, 4, 0.05, 18, 0.7, 0.0, {}, false};
        c.GamesPerRound = 6000;
        c.ProbCut.NpcPositionsPerDiscs = 12;
    } else {
        c.SelfPlay = {2, 16, 4, 0.05, 14, 0.7, 0.0, {}, false};
        c.GamesPerRound = 12000;
        c.ProbCut.NpcPositionsPerDiscs = 6;
        c.ProbCut.EccPositions = 120;
    }
    return c;
}

std::string ConfigText(const TTrainConfig& c, const TSelfPlayOptions& p)
{
    std::ostringstream s;
    // The text is compared byte for byte with a round's saved config.txt. Lambda is left out
    // because CollectRound forms the labels again from the stored values with the current Lambda.
    s << "name " << c.Name << "\nseed " << c.Seed << "\ngames " << c.GamesPerRound << "\nchunk " << c.GamesPerChunk
      << "\nhash " << c.HashBits << "\nselfplay " << p.RandomPliesMin << ' ' << p.RandomPliesMax << ' ' << p.Depth
      << ' ' << p.Epsilon << ' ' << p.ExactEmpties << '\n';
    if (p.OpponentShare > 0) s << "opponent " << p.OpponentShare << '\n';
    if (p.OpponentShare > 0 && !p.OpponentDepths.empty()) {
        s << "opponent-depths";
        for (int d : p.OpponentDepths) s << ' ' << d;
        s << '\n';
    }
    if (p.WipeOutBoards) s << "wipe-out boards\n";
    return s.str();
}

void Train(const TTrainConfig& c, const TLog& log)
{
    const TEvalKind& kind = EvalKindByName(c.Name);
    const int threads = ThreadCount(c.Threads);
    auto shell = MakeShell(kind);
    const TFeatureSet f(*shell, kind.BoardKind);
    const fs::path dir = c.WorkDir / kind.Name;
    fs::create_directories(dir);
    log(Format("%s: %lld weights per stage, %d stages, %zu instances, %d threads", kind.Name.c_str(),
               static_cast<long long>(f.ParamsPerStage), f.Stages, f.Instances.size(), threads));

    std::vector<THeldOutPosition> heldOut;
    // Held-out test positions are read only for 8x8 boards and only when the file exists.
    if (!c.HeldOut.empty() && kind.BoardKind == BoardType8x8 && fs::exists(c.HeldOut)) heldOut = ReadHeldOut(c.HeldOut);
    auto reportHeldOut = [&](const std::vector<float>& params) {
        if (heldOut.empty()) return;
        double sum = 0;
        for (const auto& h : heldOut) sum += std::fabs(f.Predict(params, h.Board) - h.Score);
        log(Format("  held-out exact positions (%zu, 20-24 empties): evaluation error %.3f discs", heldOut.size(),
                   sum / heldOut.size()));
    };

    // Chunks round up: 6000 games in chunks of 500 make 12, and 6001 make 13.
    const int chunks = (c.GamesPerRound + c.GamesPerChunk - 1) / c.GamesPerChunk;
    auto chunkFile = [&](int round, int chunk) { return ChunkFile(dir, round, chunk); };

    // Without start weights, the round-0 games use the disc-square parameters.
    std::vector<float> params = c.Start.empty() ? DiscSquareParams(f) : LoadParamsFromFolder(kind, f, c.Start);
    TTrainConfig anchored = c; // the fit settings, anchored at the start weights when asked
    // Only the fit settings carry the anchor; self-play and each round's starting point still
    // follow params.
    if (c.AnchorToStart) {
        if (c.Start.empty()) throw std::runtime_error("Anchoring the fits needs start weights");
        anchored.Fit.Anchor = params;
    }
    if (!c.Start.empty()) {
        log("starting from the weights in " + c.Start.string() + (c.AnchorToStart ? ", every fit anchored at them" : ""));
        reportHeldOut(params);
    }
    for (int round = 0; round < c.Rounds; ++round) {
        const fs::path paramsFile = dir / Format("params-%d.bin", round);
        // A saved params file marks a finished round; its weights become the start of the next.
        if (fs::exists(paramsFile)) {
            params = LoadParams(paramsFile, f.ParamCount);
            log(Format("round %d: done before", round));
            continue;
        }
        // Self-play with the weights of the round before.
        TTimer timer;
        const fs::path roundDir = dir / Format("round-%d", round);
        fs::create_directories(roundDir);
        TSelfPlayOptions options = c.SelfPlay;
        options.Lambda = c.Lambda;
        // A round resumes only under the settings it was started with.
        const std::string configText = ConfigText(c, options);
        // The first run of a round fixes its settings, so all chunks of one round come from one
        // configuration.
        const fs::path configFile = roundDir / "config.txt";
        if (fs::exists(configFile)) {
            std::ifstream in(configFile);
            const std::string old((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            if (old != configText)
                throw std::runtime_error("Round " + std::to_string(round) + " in " + dir.string() +
                                         " was started with other settings; remove it or choose another --work");
        } else {
            std::ofstream(configFile) << configText;
        }
        // All games of the round use one evaluation built from the previous round's weights, or
        // from the start weights.
        auto evaluation = f.MakeEvaluation(kind, params);
        std::vector<std::unique_ptr<TOthelloEngine>> engines(threads), opponents(threads);
        // The opponent engines use the disc-square evaluation and exist only when OpponentShare is
        // positive.
        const auto handMade = options.OpponentShare > 0 ? f.MakeEvaluation(kind, DiscSquareParams(f)) : nullptr;
        int64_t positions = 0, nodes = 0;
        for (int chunk = 0; chunk < chunks; ++chunk) {
            // Chunks already on disk are kept, so a resumed round plays only the missing ones.
            if (fs::exists(chunkFile(round, chunk))) continue;
            const int first = chunk * c.GamesPerChunk;
            // The last chunk may be short: 1100 games in chunks of 500 give a last chunk of 100
            // games, starting at game 1000.
            const int count = std::min(c.GamesPerChunk, c.GamesPerRound - first);
            std::vector<std::vector<TSample>> games(count);
            std::vector<TGameStats> stats(threads);
            // Each game writes its own slot and takes its seed from the game number, so a chunk's
            // content does not depend on which thread played which game.
            ParallelFor(count, threads, [&](int64_t g, int t) {
                if (!engines[t]) engines[t] = MakeEngine(kind, evaluation, c.HashBits);
                if (handMade && !opponents[t]) opponents[t] = MakeEngine(kind, handMade, 16);
                const uint32_t game = static_cast<uint32_t>(first + g);
                games[g] = PlaySelfPlayGame(*engines[t], kind.BoardKind, options, GameSeed(c.Seed, round, game), game,
                                            static_cast<uint8_t>(round), &stats[t], opponents[t].get());
            });
            std::vector<TSample> all;
            for (auto& g : games) all.insert(all.end(), g.begin(), g.end());
            // A chunk is saved only after all of its games are done.
            SaveSamples(chunkFile(round, chunk), all);
            // Positions and nodes cover only the chunks played in this run, so after a resume the
            // rate is that of the new games.
            positions += static_cast<int64_t>(all.size());
            for (const auto& s : stats) nodes += s.Nodes;
            log(Format("round %d: games %d of %d, %lld positions, %.0f s, %.1f M nodes/s", round,
                       std::min(first + count, c.GamesPerRound), c.GamesPerRound, static_cast<long long>(positions),
                       timer.Seconds(), nodes / std::max(timer.Seconds(), 1e-9) / 1e6));
        }

        // Collection starts once every chunk of the round exists.
        TRoundData data = CollectRound(c, dir, round);
        // The fit starts from the previous weights; anchored carries the anchor when one was asked
        // for.
        params = FitRound(anchored, f, data, params, threads, log, round);
        reportHeldOut(params);
        // Saved last, so a run stopped during the fit redoes only the fit.
        SaveParams(paramsFile, params);
    }

    // ProbCut statistics with the final weights, on positions of the last round.
    auto evaluation = f.MakeEvaluation(kind, params);
    std::vector<TSample> pool;
    // Boards where either side has no discs are left out of the ProbCut pool.
    for (int chunk = 0; chunk < chunks; ++chunk) {
        // Finished games (a wiped-out side) have nothing to search.
        for (const TSample& s : LoadSamples(chunkFile(c.Rounds - 1, chunk)))
            if ((s.Board.Own[0] | s.Board.Own[1]) != 0 && (s.Board.Opp[0] | s.Board.Opp[1]) != 0) pool.push_back(s);
    }
    TProbCutOptions pc = c.ProbCut;
    pc.Threads = threads;
    struct TTables {
        TNpcTable Npc;
        TEccTable Ecc;
    };
    // make_unique keeps both tables off the stack.
    auto tables = std::make_unique<TTables>();
    // The statistics belong to the weights of the last round.
    const fs::path npcFile = dir / Format("statistics-%d.npc", c.Rounds - 1);
    // Both file names carry the last round's number, so tables from a run with a different last
    // round are not read back.
    const fs::path eccFile = dir / Format("statistics-%d.ecc", c.Rounds - 1);
    // Existing tables are read back instead of fitted again.
    if (fs::exists(npcFile)) {
        ReadTable(npcFile, tables->Npc);
    } else {
        TTimer t;
        FitNpcTable(kind, evaluation, pool, pc, c.Seed, tables->Npc, log);
        WriteNpcFile(npcFile, tables->Npc);
        log(Format("npc: %.0f s", t.Seconds()));
    }
    if (fs::exists(eccFile)) {
        ReadTable(eccFile, tables->Ecc);
    } else {
        TTimer t;
        FitEccTable(kind, evaluation, pool, pc, c.Seed, tables->Ecc, log);
        WriteEccFile(eccFile, tables->Ecc);
        log(Format("ecc: %.0f s", t.Seconds()));
    }
    WriteEvaluationFiles(c.OutDir, kind, f, params, &tables->Npc, &tables->Ecc);
    log("wrote " + (c.OutDir / kind.Name).string());
}

// Fits one round again from its saved chunks, starting from the previous round's weights or, for
// round 0, from the start or disc-square weights. It anchors only when start weights are given,
// and writes evaluation files, without statistics, only when RefitOut is set.
void Refit(const TTrainConfig& c, int round, const TLog& log)
{
    const TEvalKind& kind = EvalKindByName(c.Name);
    auto shell = MakeShell(kind);
    const TFeatureSet f(*shell, kind.BoardKind);
    const fs::path dir = c.WorkDir / kind.Name;
    const TRoundData data = CollectRound(c, dir, round);
    std::vector<float> start = c.Start.empty() ? DiscSquareParams(f) : LoadParamsFromFolder(kind, f, c.Start);
    TTrainConfig anchored = c;
    if (c.AnchorToStart && !c.Start.empty()) anchored.Fit.Anchor = start;
    if (round > 0) start = LoadParams(dir / Format("params-%d.bin", round - 1), f.ParamCount);
    auto params = FitRound(anchored, f, data, start, ThreadCount(c.Threads), log, round);
    if (!c.HeldOut.empty() && kind.BoardKind == BoardType8x8 && fs::exists(c.HeldOut)) {
        const auto heldOut = ReadHeldOut(c.HeldOut);
        double sum = 0;
        for (const auto& h : heldOut) sum += std::fabs(f.Predict(params, h.Board) - h.Score);
        log(Format("  held-out exact positions (%zu): evaluation error %.3f discs", heldOut.size(), sum / heldOut.size()));
    }
    if (!c.RefitOut.empty()) WriteEvaluationFiles(c.RefitOut, kind, f, params, nullptr, nullptr);
}

// Writes evaluation files with the disc-square parameters and no statistics.
void WriteHandMade(const std::string& name, const fs::path& dir)
{
    const TEvalKind& kind = EvalKindByName(name);
    auto shell = MakeShell(kind);
    const TFeatureSet f(*shell, kind.BoardKind);
    WriteEvaluationFiles(dir, kind, f, DiscSquareParams(f), nullptr, nullptr);
}

void WriteHeldOut(const fs::path& file, int count, uint64_t seed, int threads, const fs::path& weights,
                  const TSelfPlayOptions& play, const TLog& log)
{
    // Held-out positions are always made with the Morvik feature set.
    const TEvalKind& kind = EvalKindByName("Morvik");
    auto shell = MakeShell(kind);
    const TFeatureSet f(*shell, kind.BoardKind);
    // The games are played (and the solver orders its moves) with the given
    // weights, else with the hand-made evaluation.
    auto evaluation =
        f.MakeEvaluation(kind, weights.empty() ? DiscSquareParams(f) : LoadParams(weights, f.ParamCount));
    threads = ThreadCount(threads);
    std::vector<std::unique_ptr<TOthelloEngine>> engines(threads);
    std::vector<std::string> lines(count);
    std::atomic<int> done{0};
    std::mutex logLock;
    ParallelFor(count, threads, [&](int64_t g, int t) {
        if (!engines[t]) engines[t] = MakeEngine(kind, evaluation, 22);
        TOthelloEngine& e = *engines[t];
        // The generator depends only on the seed and the game number, so line g is the same for
        // any thread count.
        TRandom rng(GameSeed(seed, 99, static_cast<uint32_t>(g)));
        for (;;) {
            // Each attempt draws its target of 20 to 24 empties.
            const int target = 20 + static_cast<int>(rng.Below(5));
            const int randomPlies =
                play.RandomPliesMin + static_cast<int>(rng.Below(play.RandomPliesMax - play.RandomPliesMin + 1));
            e.NewGamePosition();
            e.ClearTables();
            int squares[MaxMoves];
            int ply = 0;
            while (e.Empties > target) {
                const int n = LegalMoves(e, squares);
                if (n == 0) {
                    if (e.GameOver()) break;
                    e.PlaySquare(PassMove);
                    continue;
                }
                int best = squares[0];
                // After the random opening a move is the depth search's choice, except that with
                // probability Epsilon it is a random legal move.
                if (ply >= randomPlies && rng.Unit() >= play.Epsilon) SearchValue(e, play.Depth, best);
                else best = squares[rng.Below(n)];
                e.PlaySquare(best);
                ++ply;
            }
            // An attempt is dropped when the game ends early or the side to move has no move at
            // the target. The generator has moved on, so the next attempt plays a different game.
            if (e.Empties != target || LegalMoves(e, squares) == 0) continue; // try another game
            const TBoard board = e.Board;
            const int side = e.SideToMove;
            // The solve starts from the reached position with cleared tables.
            e.SetPosition(board, side);
            e.ClearTables();
            int best = 0;
            const int score = SolveValue(e, best);
            // Lines are stored by game index, so the file lists the games in order.
            lines[g] = HeldOutLine(board, side, best, score);
            break;
        }
        const int n = ++done;
        if (n % 50 == 0) {
            std::lock_guard<std::mutex> lock(logLock);
            log(Format("held-out: %d of %d solved", n, count));
        }
    });
    std::ofstream out(file);
    // Header lines start with %, which ReadHeldOut skips.
    out << "% Kelvaris 8x8 test positions: 20-24 empties, exact score of the side to move (best move:score).\n";
    out << "% One position from each of " << count << " games: " << play.RandomPliesMin << " to "
        << play.RandomPliesMax << " random plies, then depth-" << play.Depth << " searches with a random move at "
        << play.Epsilon << ", seed " << seed << ".\n";
    for (const auto& l : lines) out << l << '\n';
    if (!out) throw std::runtime_error("Cannot write " + file.string());
}

std::vector<THeldOutPosition> ReadHeldOut(const fs::path& file)
{
    std::ifstream in(file);
    if (!in) throw std::runtime_error("Cannot open " + file.string());
    std::vector<THeldOutPosition> out;
    std::string line;
    for (int no = 1; std::getline(in, line); ++no) {
        // Blank lines and lines starting with % or # are skipped.
        if (line.empty() || line[0] == '%' || line[0] == '#') continue;
        const std::size_t colon = line.rfind(':');
        // A line needs the 64 squares, a space, the side character and a colon; the score is what
        // follows the last colon.
        if (line.size() < 66 || line[64] != ' ' || colon == std::string::npos)
            throw std::runtime_error(file.string() + ":" + std::to_string(no) + ": not a test position");
        TBoard board;
        board.fill(Outside);
        for (int i = 0; i < 64; ++i) {
            const char ch = line[i];
            // Any character other than X or O is an empty square; squares outside the 8x8 keep
            // Outside.
            board[10 * (i / 8 + 1) + i % 8 + 1] = ch == 'X' ? Black : ch == 'O' ? White : Empty;
        }
        // Any side character other than X means White.
        const int side = line[65] == 'X' ? Black : White;
        THeldOutPosition p;
        p.Board = Pack(board, side, 8);
        p.Empties = 64 - p.Board.Discs();
        p.Score = std::stoi(line.substr(colon + 1));
        out.push_back(p);
    }
    return out;
}

std::vector<std::string> CheckEvaluationFiles(const fs::path& dir, bool requireStatistics, bool requireEveryKind)
{
    std::vector<std::string> checked;
    const fs::path previous = fs::current_path();
    // The .coe paths below are relative to dir, and the evaluations are made with dir as the
    // working directory; the previous directory is restored on success and before any exception is
    // rethrown.
    fs::current_path(dir);
    try {
        for (const TEvalKind& kind : EvalKinds()) {
            const fs::path coe = fs::path(kind.Name) / (kind.Name + ".coe");
            if (!fs::exists(coe)) {
                if (requireEveryKind) throw std::runtime_error(coe.string() + " is missing");
                continue;
            }
            std::unique_ptr<TEvaluation> e;
            // A name matching none of the three falls to T8x8OctEvaluation.
            if (kind.Name == TMorvikEvaluation::EvaluationName) e = std::make_unique<TMorvikEvaluation>();
            else if (kind.Name == TTalsenEvaluation::EvaluationName) e = std::make_unique<TTalsenEvaluation>();
            else if (kind.Name == T10x10Evaluation::EvaluationName) e = std::make_unique<T10x10Evaluation>();
            else e = std::make_unique<T8x8OctEvaluation>();
            bool weights = false;
            // The check passes as soon as one stage table of one pattern has a nonzero weight.
            for (const auto& p : e->Patterns)
                for (int s = 0; s < p->Stages && !weights; ++s)
                    weights = std::any_of(p->IntTables[s].begin(), p->IntTables[s].end(), [](int32_t w) { return w != 0; });
            if (!weights) throw std::runtime_error("The weights of " + kind.Name + " are all zero");
            // Statistics files are checked only when requireStatistics is set.
            for (const char* ext : {".npc", ".ecc"})
                if (requireStatistics && !fs::exists(fs::path(kind.Name) / (kind.Name + ext)))
                    throw std::runtime_error(kind.Name + ext + " is missing");
            checked.push_back(kind.Name);
        }
    } catch (...) {
        fs::current_path(previous);
        throw;
    }
    fs::current_path(previous);
    return checked;
}

} // namespace kelvaris::trainer
