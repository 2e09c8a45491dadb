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
#include "Parallel.h"
#include "Samples.h"

namespace kelvaris::trainer {

namespace fs = std::filesystem;

namespace {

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
            const int v = board[10 * r + c];
            s += v == Black ? 'X' : v == White ? 'O' : '-';
        }
    s += side == Black ? " X ; " : " O ; ";
    s += best == PassMove ? std::string("PA") : std::string(1, static_cast<char>('A' + best % 10 - 1)) + std::to_string(best / 10);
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
    for (std::size_t i = 0; i + 1 < mae.size(); ++i)
        s += counts[i] ? Format(" %5.2f", mae[i]) : std::string("     -");
    s += Format("  | all %.3f (%lld)", mae.back(), static_cast<long long>(counts.back()));
    return s;
}

} // namespace

TTrainConfig DefaultConfig(const std::string& name)
{
    const TEvalKind& kind = EvalKindByName(name);
    TTrainConfig c;
    c.Name = kind.Name;
    if (kind.BoardKind == BoardType8x8) {
        c.SelfPlay = {4, 24, 6, 0.1, 18, 0.7};
        c.GamesPerRound = 8000;
        c.ProbCut.NpcPositionsPerDiscs = 12;
    } else {
        c.SelfPlay = {6, 30, 4, 0.1, 14, 0.7};
        c.GamesPerRound = 12000;
        c.ProbCut.NpcPositionsPerDiscs = 6;
        c.ProbCut.EccPositions = 120;
    }
    return c;
}

std::string ConfigText(const TTrainConfig& c)
{
    std::ostringstream s;
    s << "name " << c.Name << "\nseed " << c.Seed << "\nrounds " << c.Rounds << "\ngames " << c.GamesPerRound
      << "\nchunk " << c.GamesPerChunk << "\nkeep " << c.KeepRounds << "\nholdout " << c.HoldOutEvery << "\nlambda";
    for (double l : c.Lambda) s << ' ' << l;
    s << "\nsearchweight " << c.SearchWeight << "\nhash " << c.HashBits;
    const TSelfPlayOptions& p = c.SelfPlay;
    s << "\nselfplay " << p.RandomPliesMin << ' ' << p.RandomPliesMax << ' ' << p.Depth << ' ' << p.Epsilon << ' '
      << p.ExactEmpties;
    const TFitOptions& f = c.Fit;
    s << "\nfit " << f.Ridge << ' ' << f.StageCoupling << ' ' << f.DiscRidge << ' ' << f.DiscCoupling << ' '
      << f.SpillDiscs << ' ' << f.SpillWeight << ' ' << f.MaxIterations << ' ' << f.Tolerance;
    const TProbCutOptions& q = c.ProbCut;
    s << "\nprobcut " << q.NpcPositionsPerDiscs << ' ' << q.NpcWindow << ' ' << q.NpcDeepest << ' ' << q.EccPositions
      << ' ' << q.MinPairs << ' ' << q.HashBits << '\n';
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
    const std::string configText = ConfigText(c);
    const fs::path configFile = dir / "config.txt";
    if (fs::exists(configFile)) {
        std::ifstream in(configFile);
        const std::string old((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (old != configText)
            throw std::runtime_error("The work folder " + dir.string() +
                                     " was started with other settings; remove it or choose another --work");
    } else {
        std::ofstream(configFile) << configText;
    }
    log(Format("%s: %lld weights per stage, %d stages, %zu instances, %d threads", kind.Name.c_str(),
               static_cast<long long>(f.ParamsPerStage), f.Stages, f.Instances.size(), threads));

    std::vector<THeldOutPosition> heldOut;
    if (!c.HeldOut.empty() && kind.BoardKind == BoardType8x8 && fs::exists(c.HeldOut)) heldOut = ReadHeldOut(c.HeldOut);
    auto reportHeldOut = [&](const std::vector<float>& params) {
        if (heldOut.empty()) return;
        double sum = 0;
        for (const auto& h : heldOut) sum += std::fabs(f.Predict(params, h.Board) - h.Score);
        log(Format("  held-out exact positions (%zu, 20-24 empties): evaluation error %.3f discs", heldOut.size(),
                   sum / heldOut.size()));
    };

    const int chunks = (c.GamesPerRound + c.GamesPerChunk - 1) / c.GamesPerChunk;
    auto chunkFile = [&](int round, int chunk) {
        return dir / Format("round-%d", round) / Format("chunk-%04d.bin", chunk);
    };

    std::vector<float> params = DiscSquareParams(f);
    for (int round = 0; round < c.Rounds; ++round) {
        const fs::path paramsFile = dir / Format("params-%d.bin", round);
        if (fs::exists(paramsFile)) {
            params = LoadParams(paramsFile, f.ParamCount);
            log(Format("round %d: done before", round));
            continue;
        }
        // Self-play with the weights of the round before.
        TTimer timer;
        fs::create_directories(dir / Format("round-%d", round));
        auto evaluation = f.MakeEvaluation(kind, params);
        TSelfPlayOptions options = c.SelfPlay;
        options.Lambda = c.Lambda.empty() ? options.Lambda : c.Lambda[std::min<std::size_t>(round, c.Lambda.size() - 1)];
        std::vector<std::unique_ptr<TOthelloEngine>> engines(threads);
        int64_t positions = 0, nodes = 0;
        for (int chunk = 0; chunk < chunks; ++chunk) {
            if (fs::exists(chunkFile(round, chunk))) continue;
            const int first = chunk * c.GamesPerChunk;
            const int count = std::min(c.GamesPerChunk, c.GamesPerRound - first);
            std::vector<std::vector<TSample>> games(count);
            std::vector<TGameStats> stats(threads);
            ParallelFor(count, threads, [&](int64_t g, int t) {
                if (!engines[t]) engines[t] = MakeEngine(kind, evaluation, c.HashBits);
                const uint32_t game = static_cast<uint32_t>(first + g);
                games[g] = PlaySelfPlayGame(*engines[t], kind.BoardKind, options, GameSeed(c.Seed, round, game), game,
                                            static_cast<uint8_t>(round), &stats[t]);
            });
            std::vector<TSample> all;
            for (auto& g : games) all.insert(all.end(), g.begin(), g.end());
            SaveSamples(chunkFile(round, chunk), all);
            positions += static_cast<int64_t>(all.size());
            for (const auto& s : stats) nodes += s.Nodes;
            log(Format("round %d: games %d of %d, %lld positions, %.0f s, %.1f M nodes/s", round,
                       std::min(first + count, c.GamesPerRound), c.GamesPerRound, static_cast<long long>(positions),
                       timer.Seconds(), nodes / std::max(timer.Seconds(), 1e-9) / 1e6));
        }

        // The training set: exact labels of every round so far, search
        // labels of the latest rounds; the held-out games measure the fit.
        std::vector<TSample> train, test;
        for (int r = 0; r <= round; ++r) {
            const bool searchToo = r > round - c.KeepRounds;
            for (int chunk = 0; chunk < chunks; ++chunk)
                for (TSample& s : LoadSamples(chunkFile(r, chunk))) {
                    if (s.Game % c.HoldOutEvery == 0) {
                        if (r == round) test.push_back(s);
                        continue;
                    }
                    if (s.Source != TLabelSource::Exact) {
                        if (!searchToo) continue;
                        s.Weight = static_cast<float>(c.SearchWeight);
                    }
                    train.push_back(s);
                }
        }
        log(Format("round %d: fitting %zu positions (%zu held out)", round, train.size(), test.size()));
        TTimer fitTimer;
        TFitOptions fitOptions = c.Fit;
        fitOptions.Threads = threads;
        TFitReport report;
        params = FitWeights(f, train, fitOptions, params, &report, [&](int it, double residual) {
            log(Format("  iteration %d, residual %.2e", it, residual));
        });
        log(Format("round %d: fit %d rows, %d iterations, residual %.2e, training error %.3f, %.0f s", round,
                   report.Rows, report.Iterations, report.Residual, report.TrainMae, fitTimer.Seconds()));
        std::vector<TSample> exactTest, searchTest;
        for (const TSample& s : test) (s.Source == TLabelSource::Exact ? exactTest : searchTest).push_back(s);
        std::vector<int64_t> counts;
        auto mae = MeanAbsoluteError(f, params, exactTest, &counts, threads);
        log("  held-out games, exact labels, error by stage:" + StageLine(mae, counts));
        mae = MeanAbsoluteError(f, params, searchTest, &counts, threads);
        log("  held-out games, search labels, error by stage:" + StageLine(mae, counts));
        reportHeldOut(params);
        SaveParams(paramsFile, params);
    }

    // ProbCut statistics with the final weights, on positions of the last round.
    auto evaluation = f.MakeEvaluation(kind, params);
    std::vector<TSample> pool;
    for (int chunk = 0; chunk < chunks; ++chunk) {
        auto s = LoadSamples(chunkFile(c.Rounds - 1, chunk));
        pool.insert(pool.end(), s.begin(), s.end());
    }
    TProbCutOptions pc = c.ProbCut;
    pc.Threads = threads;
    struct TTables {
        TNpcTable Npc;
        TEccTable Ecc;
    };
    auto tables = std::make_unique<TTables>();
    const fs::path npcFile = dir / "statistics.npc", eccFile = dir / "statistics.ecc";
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

void WriteHandMade(const std::string& name, const fs::path& dir)
{
    const TEvalKind& kind = EvalKindByName(name);
    auto shell = MakeShell(kind);
    const TFeatureSet f(*shell, kind.BoardKind);
    WriteEvaluationFiles(dir, kind, f, DiscSquareParams(f), nullptr, nullptr);
}

void WriteHeldOut(const fs::path& file, int count, uint64_t seed, int threads, const TLog& log)
{
    const TEvalKind& kind = EvalKindByName("Morvik");
    auto shell = MakeShell(kind);
    const TFeatureSet f(*shell, kind.BoardKind);
    auto evaluation = f.MakeEvaluation(kind, DiscSquareParams(f));
    threads = ThreadCount(threads);
    std::vector<std::unique_ptr<TOthelloEngine>> engines(threads);
    std::vector<std::string> lines(count);
    std::atomic<int> done{0};
    std::mutex logLock;
    ParallelFor(count, threads, [&](int64_t g, int t) {
        if (!engines[t]) engines[t] = MakeEngine(kind, evaluation, 22);
        TOthelloEngine& e = *engines[t];
        TRandom rng(GameSeed(seed, 99, static_cast<uint32_t>(g)));
        for (;;) {
            const int target = 20 + static_cast<int>(rng.Below(5));
            const int randomPlies = 4 + static_cast<int>(rng.Below(21));
            e.NewGamePosition();
            e.HashTable->Clear();
            int squares[MaxMoves];
            int ply = 0;
            while (e.Empties > target) {
                const int n = LegalMoves(e, squares);
                if (n == 0) {
                    if (GameOver(e)) break;
                    PlayMove(e, PassMove);
                    continue;
                }
                int best = squares[0];
                if (ply >= randomPlies && rng.Unit() >= 0.1) SearchValue(e, 4, best);
                else best = squares[rng.Below(n)];
                PlayMove(e, best);
                ++ply;
            }
            if (e.Empties != target || LegalMoves(e, squares) == 0) continue; // try another game
            const TBoard board = e.Board;
            const int side = e.SideToMove;
            e.SetPosition(board, side);
            e.HashTable->Clear();
            int best = 0;
            const int score = SolveValue(e, best);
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
    out << "% Kelvaris 8x8 test positions: 20-24 empties, exact score of the side to move.\n";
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
        if (line.empty() || line[0] == '%' || line[0] == '#') continue;
        const std::size_t colon = line.rfind(':');
        if (line.size() < 66 || line[64] != ' ' || colon == std::string::npos)
            throw std::runtime_error(file.string() + ":" + std::to_string(no) + ": not a test position");
        TBoard board;
        board.fill(Outside);
        for (int i = 0; i < 64; ++i) {
            const char ch = line[i];
            board[10 * (i / 8 + 1) + i % 8 + 1] = ch == 'X' ? Black : ch == 'O' ? White : Empty;
        }
        const int side = line[65] == 'X' ? Black : White;
        THeldOutPosition p;
        p.Board = Pack(board, side, 8);
        p.Empties = 64 - p.Board.Discs();
        p.Score = std::stoi(line.substr(colon + 1));
        out.push_back(p);
    }
    return out;
}

std::vector<std::string> CheckEvaluationFiles(const fs::path& dir, bool requireStatistics)
{
    std::vector<std::string> checked;
    const fs::path previous = fs::current_path();
    fs::current_path(dir);
    try {
        for (const TEvalKind& kind : EvalKinds()) {
            if (!fs::exists(fs::path(kind.Name) / (kind.Name + ".coe"))) continue;
            std::unique_ptr<TEvaluation> e;
            if (kind.Name == TMorvikEvaluation::EvaluationName) e = std::make_unique<TMorvikEvaluation>();
            else if (kind.Name == TTalsenEvaluation::EvaluationName) e = std::make_unique<TTalsenEvaluation>();
            else if (kind.Name == T10x10Evaluation::EvaluationName) e = std::make_unique<T10x10Evaluation>();
            else e = std::make_unique<T8x8OctEvaluation>();
            bool weights = false;
            for (const auto& p : e->Patterns)
                for (int s = 0; s < p->Stages && !weights; ++s)
                    weights = std::any_of(p->IntTables[s].begin(), p->IntTables[s].end(), [](int32_t w) { return w != 0; });
            if (!weights) throw std::runtime_error("The weights of " + kind.Name + " are all zero");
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
