/*
 * Builds training samples and a test file from expert tournament games in WTHOR files.
 * WriteExpertSamples replays chosen games, solves late positions exactly, carries those values
 * back to earlier positions and saves numbered chunk files. SearchExpertSamples later stores a
 * fixed-depth search value in each non-exact sample, and LoadExpertSamples concatenates the
 * chunks. Both writers skip chunks already present, so a stopped run resumes at the next missing
 * chunk. WriteExpertHeldOut solves one position per game into a text file, and the last two
 * functions load an evaluation folder either for play or as a parameter vector.
 */
#include "Expert.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <numeric>
#include <stdexcept>

#include "Engines.h"
#include "Parallel.h"
#include "Samples.h"
#include "SelfPlay.h"

namespace kelvaris::trainer {

namespace fs = std::filesystem;

namespace {

fs::path ChunkPath(const fs::path& dir, int chunk)
{
    char name[32];
    // Chunk 7 becomes chunk-0007.bin. Readers stop at the first missing number, so chunks must be
    // consecutive from 0.
    std::snprintf(name, sizeof name, "chunk-%04d.bin", chunk);
    return dir / name;
}

// The chosen games in a fixed order that does not depend on the threads.
std::vector<TWthorGame> ChooseGames(const TExpertOptions& o, int count)
{
    std::vector<TWthorGame> all = ReadWthorFolder(o.GameDir, o.FromYear, o.ToYear);
    // A count of zero or below, or at least the number of games, keeps every game in file order.
    if (count <= 0 || count >= static_cast<int>(all.size())) return all;
    // This is a Fisher-Yates shuffle seeded from o.Seed, so the same options choose the same games
    // on every run.
    TRandom rng(o.Seed ^ 0x3c6ef372fe94f82bull);
    for (std::size_t i = all.size() - 1; i > 0; --i) std::swap(all[i], all[rng.Below(static_cast<uint32_t>(i + 1))]);
    all.resize(count);
    return all;
}

std::string SquareName(int square)
{
    // The square number holds the column in its units digit and the row in its tens, so 45 gives
    // 'A' + 4 = E and row 4, "E4". 0 is a pass.
    if (square == 0) return "PA";
    return std::string(1, static_cast<char>('A' + square % 10 - 1)) + std::to_string(square / 10);
}

// The depth of the recorded theoretical scores, the same in every file (0: none).
int TheoreticalDepthOf(const fs::path& dir)
{
    int depth = -1;
    for (const auto& e : fs::directory_iterator(dir)) {
        const std::string leaf = e.path().filename().string();
        // Only files whose name starts with WTH_ are considered.
        if (leaf.rfind("WTH_", 0) != 0) continue;
        const int d = ReadWthorGames(e.path()).TheoreticalDepth;
        // Files that disagree give 0, which turns theoretical scores off. A folder with no such
        // file leaves -1, which is clamped to 0.
        if (depth >= 0 && d != depth) return 0;
        depth = d;
    }
    return std::max(depth, 0);
}

} // namespace

std::vector<TSample> ExpertGameSamples(const TWthorGame& game, uint32_t number, int exactEmpties,
                                       int theoreticalDepth,
                                       const std::function<int(const TPackedBoard&)>& solve)
{
    int black = 0, white = 0;
    // black and white come back with the game's final disc counts, giving Final below.
    const auto positions = ReplayWthorGame(game, &black, &white);
    std::vector<TSample> samples(positions.size());
    std::vector<bool> exact(positions.size(), false);
    for (std::size_t i = 0; i < positions.size(); ++i) {
        const TWthorPosition& p = positions[i];
        TSample& s = samples[i];
        s.Board = p.Board;
        s.Game = number;
        s.Round = ExpertRound;
        s.Side = static_cast<int8_t>(p.Side);
        s.Chosen = 1;
        s.Final = static_cast<int16_t>(black - white);
        // A negative exactEmpties never matches, since no position has fewer than 0 empties.
        if (p.Empties <= exactEmpties) {
            s.Value = static_cast<float>(solve(p.Board));
            exact[i] = true;
        } else if (theoreticalDepth > 0 && p.Empties == theoreticalDepth) {
            // The theoretical score counts Black's discs out of 64, so 2T - 64 is Black's margin;
            // 36 gives +8. Multiplying by Side turns it to the side to move's view.
            s.Value = static_cast<float>((2 * game.Theoretical - 64) * p.Side);
            exact[i] = true;
        }
    }
    // Carried back from the next exact value, from each side's view.
    std::vector<TSample> out;
    // Walking backward, next points at the nearest later exact sample. Positions after the last
    // exact one keep no value and are skipped.
    const TSample* next = nullptr;
    for (std::size_t i = samples.size(); i-- > 0;) {
        TSample& s = samples[i];
        if (exact[i]) {
            s.Source = TLabelSource::Exact;
            next = &s;
        } else if (next) {
            s.Source = TLabelSource::Search;
            s.Value = s.Side == next->Side ? next->Value : -next->Value;
        } else {
            continue;
        }
        s.Label = s.Value;
    }
    // A game with no exact position yields no samples. Otherwise the samples after the last exact
    // one are dropped, since nothing labels them.
    const TSample* last = nullptr;
    for (std::size_t i = samples.size(); i-- > 0;)
        if (exact[i]) {
            last = &samples[i];
            break;
        }
    if (!last) return {};
    for (const TSample& s : samples) {
        out.push_back(s);
        // The loop stops by address at the last exact sample.
        if (&s == last) break;
    }
    return out;
}

void WriteExpertSamples(const fs::path& outDir, const TExpertOptions& o, std::shared_ptr<TEvaluation> evaluation,
                        const TExpertLog& log)
{
    // All expert work uses the Morvik kind's engine and board layout.
    const TEvalKind& kind = EvalKindByName("Morvik");
    const std::vector<TWthorGame> games = ChooseGames(o, o.Games);
    const int depth = TheoreticalDepthOf(o.GameDir);
    fs::create_directories(outDir);
    const int threads = ThreadCount(o.Threads);
    // This rounds up. For example, 1001 games at 100 per chunk give 11 chunks, the last holding 1
    // game.
    const int chunks = (static_cast<int>(games.size()) + o.GamesPerChunk - 1) / o.GamesPerChunk;
    // There is one engine per thread slot, made on first use and reused across chunks. Each solve
    // calls SetPacked, so no table survives between positions.
    std::vector<std::unique_ptr<TOthelloEngine>> engines(threads);
    const auto start = std::chrono::steady_clock::now();
    int64_t positions = 0, solved = 0;
    for (int chunk = 0; chunk < chunks; ++chunk) {
        // An existing chunk is skipped. The logged counts then cover only the chunks written in
        // this run.
        if (fs::exists(ChunkPath(outDir, chunk))) continue;
        const int first = chunk * o.GamesPerChunk;
        const int count = std::min(o.GamesPerChunk, static_cast<int>(games.size()) - first);
        std::vector<std::vector<TSample>> out(count);
        ParallelFor(count, threads, [&](int64_t g, int t) {
            if (!engines[t]) engines[t] = MakeEngine(kind, evaluation, o.HashBits);
            TOthelloEngine& e = *engines[t];
            // SolvedGames below 0 solves every game. Otherwise only the first SolvedGames chosen
            // games get exact solves; the rest pass -1, so only the theoretical score can make a
            // position exact. This local shadows the outer counter.
            const bool solved = o.SolvedGames < 0 || first + g < o.SolvedGames;
            out[g] = ExpertGameSamples(games[first + g], static_cast<uint32_t>(first + g),
                                       solved ? o.ExactEmpties : -1, depth,
                                       [&](const TPackedBoard& b) {
                                           SetPacked(e, b, kind.BoardKind);
                                           int best = 0;
                                           return SolveValue(e, best);
                                       });
        });
        std::vector<TSample> all;
        for (auto& v : out) {
            for (const TSample& s : v) solved += s.Source == TLabelSource::Exact;
            all.insert(all.end(), v.begin(), v.end());
        }
        positions += static_cast<int64_t>(all.size());
        SaveSamples(ChunkPath(outDir, chunk), all);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // The game count is capped at the total, since the last chunk may be short.
        log("expert games: " + std::to_string(std::min(first + count, static_cast<int>(games.size()))) + " of " +
            std::to_string(games.size()) + ", " + std::to_string(positions) + " positions (" + std::to_string(solved) +
            " solved), " + std::to_string(static_cast<int>(seconds)) + " s");
    }
}

void SearchExpertSamples(const fs::path& inDir, const fs::path& outDir, int depth, int threads,
                         std::shared_ptr<TEvaluation> evaluation, const TExpertLog& log)
{
    const TEvalKind& kind = EvalKindByName("Morvik");
    fs::create_directories(outDir);
    threads = ThreadCount(threads);
    std::vector<std::unique_ptr<TOthelloEngine>> engines(threads);
    const auto start = std::chrono::steady_clock::now();
    int64_t searched = 0;
    // Input chunks are read in order up to the first missing one. Output chunks that already exist
    // are left as they are.
    for (int chunk = 0; fs::exists(ChunkPath(inDir, chunk)); ++chunk) {
        if (fs::exists(ChunkPath(outDir, chunk))) continue;
        std::vector<TSample> samples = LoadSamples(ChunkPath(inDir, chunk));
        ParallelFor(static_cast<int64_t>(samples.size()), threads, [&](int64_t i, int t) {
            TSample& s = samples[i];
            // Exact samples keep their solved value and need no engine.
            if (s.Source == TLabelSource::Exact) return;
            // These engines always use 18 hash bits, not the options' HashBits.
            if (!engines[t]) engines[t] = MakeEngine(kind, evaluation, 18);
            SetPacked(*engines[t], s.Board, kind.BoardKind);
            int best = 0;
            // Only Value is overwritten; Label keeps the value carried back from the exact solve.
            s.Value = static_cast<float>(SearchValue(*engines[t], depth, best));
        });
        for (const TSample& s : samples) searched += s.Source != TLabelSource::Exact;
        SaveSamples(ChunkPath(outDir, chunk), samples);
        // Progress is logged for chunk 0 and then every 20th chunk index.
        if (chunk % 20 == 0) {
            const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            log("expert searches: chunk " + std::to_string(chunk) + ", " + std::to_string(searched) + " positions, " +
                std::to_string(static_cast<int>(seconds)) + " s");
        }
    }
}

std::vector<TSample> LoadExpertSamples(const fs::path& dir)
{
    std::vector<TSample> all;
    for (int chunk = 0; fs::exists(ChunkPath(dir, chunk)); ++chunk) {
        auto s = LoadSamples(ChunkPath(dir, chunk));
        all.insert(all.end(), s.begin(), s.end());
    }
    if (all.empty()) throw std::runtime_error("No expert samples in " + dir.string());
    return all;
}

void WriteExpertHeldOut(const fs::path& file, const TExpertOptions& o, int count, std::shared_ptr<TEvaluation> evaluation,
                        const TExpertLog& log)
{
    const TEvalKind& kind = EvalKindByName("Morvik");
    const std::vector<TWthorGame> games = ChooseGames(o, count);
    const int threads = ThreadCount(o.Threads);
    std::vector<std::unique_ptr<TOthelloEngine>> engines(threads);
    std::vector<std::string> lines(games.size());
    std::atomic<int> done{0};
    std::mutex logLock;
    const auto start = std::chrono::steady_clock::now();
    // Each game writes only its own slot in lines, so the file order follows the game order
    // whatever the thread timing.
    ParallelFor(static_cast<int64_t>(games.size()), threads, [&](int64_t g, int t) {
        if (!engines[t]) engines[t] = MakeEngine(kind, evaluation, o.HashBits);
        TOthelloEngine& e = *engines[t];
        const auto positions = ReplayWthorGame(games[g]);
        std::vector<const TWthorPosition*> fit;
        for (const auto& p : positions)
            if (p.Empties >= 20 && p.Empties <= 24) fit.push_back(&p);
        // A game without a position at 20-24 empties leaves an empty line, which is not written,
        // and is not counted in done.
        if (fit.empty()) return;
        // The seed depends only on o.Seed and the game index, so the chosen position does not
        // depend on the thread.
        TRandom rng(o.Seed * 0x9e3779b97f4a7c15ull + static_cast<uint64_t>(g));
        const TWthorPosition& p = *fit[rng.Below(static_cast<uint32_t>(fit.size()))];
        SetPacked(e, p.Board, kind.BoardKind);
        int best = 0;
        const int score = SolveValue(e, best);
        // Squares a1..h1, a2..; the side to move's discs are its own colour.
        std::string s;
        for (int bit = 0; bit < 64; ++bit) {
            const bool own = p.Board.OwnAt(bit), opp = p.Board.OppAt(bit);
            // Side > 0 means Black is to move. The side to move's own discs are then X, and
            // otherwise O.
            const bool black = p.Side > 0 ? own : opp;
            s += !own && !opp ? '-' : black ? 'X' : 'O';
        }
        s += p.Side > 0 ? " X ; " : " O ; ";
        // A result reads like "E4:+6" or "E4:-2", and a drawn score gives ":+0".
        s += SquareName(best) + (score >= 0 ? ":+" : ":") + std::to_string(score);
        lines[g] = s;
        // done counts written lines. The lock keeps concurrent progress messages from
        // interleaving.
        const int n = ++done;
        if (n % 50 == 0) {
            std::lock_guard<std::mutex> lock(logLock);
            const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            log("expert held-out: " + std::to_string(n) + " of " + std::to_string(games.size()) + " solved, " +
                std::to_string(static_cast<int>(seconds)) + " s");
        }
    });
    std::ofstream out(file);
    // The header line starts with '%', and its game count is the number of lines that follow.
    out << "% Kelvaris 8x8 test positions from expert tournament games " << o.FromYear << "-" << o.ToYear
        << ": one position at 20-24 empties from each of " << done.load()
        << " games, exact score of the side to move (best move:score).\n";
    for (const auto& l : lines)
        if (!l.empty()) out << l << '\n';
    // The stream is checked once after all writes, so any failed write throws here.
    if (!out) throw std::runtime_error("Cannot write " + file.string());
}

namespace {

// The evaluation reads its files relative to the current folder; the
// weights come back smoothed as the class smooths them after loading, so
// they are the weights it plays with.
std::shared_ptr<TEvaluation> LoadWeightsFromFolder(const TEvalKind& kind, const fs::path& dir)
{
    // The working folder is restored on both the normal and the exception path, since Load reads
    // relative to it.
    auto e = MakeShell(kind);
    const fs::path previous = fs::current_path();
    fs::current_path(dir);
    try {
        e->Load();
    } catch (...) {
        fs::current_path(previous);
        throw;
    }
    fs::current_path(previous);
    // This is the smoothing that UnsmoothWeights inverts when the files are written.
    if (kind.Smooths) e->SmoothAll(1);
    return e;
}

} // namespace

std::shared_ptr<TEvaluation> LoadEvaluationFolder(const TEvalKind& kind, const fs::path& dir)
{
    auto e = LoadWeightsFromFolder(kind, dir);
    // ConvertAll runs only for play. LoadParamsFromFolder reads the unconverted Weights instead.
    e->ConvertAll();
    return e;
}

std::vector<float> LoadParamsFromFolder(const TEvalKind& kind, const TFeatureSet& f, const fs::path& dir)
{
    auto e = LoadWeightsFromFolder(kind, dir);
    std::vector<float> params(f.ParamCount, 0.0f);
    for (std::size_t pi = 0; pi < f.Patterns.size(); ++pi) {
        const auto& info = f.Patterns[pi];
        const TPattern& p = *e->Patterns[pi];
        // Multiplying by Multiplicity undoes the split made when writing, so the parameters match
        // the trained ones up to WeightQuantum rounding.
        for (int s = 0; s < f.Stages; ++s)
            for (std::size_t c = 0; c < info.Class.size(); ++c)
                params[s * f.ParamsPerStage + info.Offset + info.Class[c]] =
                    p.Weights[s][c] * static_cast<float>(info.Multiplicity);
    }
    for (int d = 4; d <= f.SquareCount; ++d)
        params[f.DiscOffset + d] = static_cast<float>(e->DiscTerm[d] / double(DiscValue));
    return params;
}

} // namespace kelvaris::trainer
