/*
 * Loads, checks, smooths, converts and writes the pattern weights and ProbCut statistics of an
 * evaluation. TPattern builds eight variants of a square list, merges those that cover the same
 * squares into orientations, and holds float weights per stage until ConvertToInt turns them into
 * integer tables. TEvaluation::Load reads the .coe file of weights and disc-term values and the
 * optional .npc and .ecc statistics into buffers, and takes them over only after every check
 * passes. The ProbCut queries read those tables or fall back to linear models, and the writers
 * produce files in the layout Load reads.
 */
#include "Patterns.h"

#include <bit>
#include <bitset>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <optional>
#include <stdexcept>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "FileReplacer.h"
#include "Platform.h"

namespace kelvaris {

// The files hold little-endian IEEE 754 numbers and are read straight into
// memory.
static_assert(std::endian::native == std::endian::little, "evaluation files need byte swapping on this host");
// Weights and statistics are read as raw float and double bytes, so both types must be IEEE 754.
static_assert(std::numeric_limits<float>::is_iec559 && std::numeric_limits<double>::is_iec559);

namespace {

namespace fs = std::filesystem;

std::string Quoted(const fs::path& p) { return "\"" + p.string() + "\""; }

// Round to nearest, halves to even, into midgame units; false when the value
// is not finite or does not fit an Integer.
bool ToUnits(double x, int32_t& out)
{
    // A NaN or infinite value fails the comparison below, because NaN compares false and infinity
    // exceeds the maximum; 2.5 rounds to 2 and 3.5 to 4.
    const double r = std::nearbyint(x);
    if (!(std::fabs(r) <= static_cast<double>(std::numeric_limits<int32_t>::max()))) return false;
    out = static_cast<int32_t>(r);
    return true;
}

class TInputFile {
public:
    explicit TInputFile(const fs::path& path) : Path(path)
    {
        // Opened without blocking and checked before the first read: a named
        // pipe or a device in a file's place would otherwise wait for ever.
        const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        // Fail throws, so no later step runs on a failed descriptor.
        if (fd < 0) Fail(path, errno);
        struct stat st {};
        if (fstat(fd, &st) != 0) {
            const int error = errno;
            ::close(fd);
            Fail(path, error);
        }
        // A directory reports the platform's EISDIR text; any other non-regular kind gets its own
        // message.
        if (!S_ISREG(st.st_mode)) {
            ::close(fd);
            if (S_ISDIR(st.st_mode)) Fail(path, EISDIR);
            throw std::runtime_error("Cannot open file " + Quoted(path) + ". It is not a regular file");
        }
        // From here the stream owns the descriptor, and the destructor closes it through fclose.
        File = ::fdopen(fd, "rb");
        if (!File) {
            const int error = errno;
            ::close(fd);
            Fail(path, error);
        }
        Size = static_cast<int64_t>(st.st_size);
    }
    ~TInputFile()
    {
        if (File) std::fclose(File);
    }
    TInputFile(const TInputFile&) = delete;
    TInputFile& operator=(const TInputFile&) = delete;

    void Read(void* buffer, std::size_t bytes)
    {
        if (bytes == 0) return;
        const std::size_t got = std::fread(buffer, 1, bytes, File);
        if (got != bytes) {
            // errno is read only when the stream flags an error; a short read at end of file
            // reports no system text.
            const int error = std::ferror(File) ? errno : 0;
            // The message says where the data ran out: asking for 100 bytes at position 200 and
            // getting 40 reports that it ends at byte 240, 60 bytes short.
            ReadError("it ends at byte " + std::to_string(Position + static_cast<int64_t>(got)) + ", " +
                      std::to_string(bytes - got) + " bytes short" + (error ? std::string(" (") + std::strerror(error) + ")" : ""));
        }
        Position += static_cast<int64_t>(bytes);
    }

    // The platform's read error, with the file it happened in.
    [[noreturn]] void ReadError(const std::string& why) const
    {
        throw std::runtime_error("Stream read error on " + Quoted(Path) + ": " + why);
    }

    int64_t Size = 0;
    int64_t Position = 0;

private:
    [[noreturn]] void Fail(const fs::path& path, int error)
    {
        // Inside the constructor File is still null at every call, so the descriptor is closed by
        // the caller before Fail.
        if (File) std::fclose(File);
        File = nullptr;
        throw std::runtime_error("Cannot open file " + Quoted(path) + ". " + std::strerror(error));
    }

    fs::path Path;
    std::FILE* File = nullptr;
};

// Written whole or not at all, and only ever as a new file of its own: a
// link or a pipe at the name is neither followed nor waited on.
class TOutputFile {
public:
    explicit TOutputFile(const fs::path& path) : Path(path)
    {
        try {
            // A runtime_error from creating the file is rethrown with the path in front.
            File.emplace(path);
        } catch (const std::runtime_error& e) {
            throw std::runtime_error("Cannot create file " + Quoted(path) + ". " + e.what());
        }
    }

    void Write(const void* buffer, std::size_t bytes)
    {
        Guard([&] { File->Write(buffer, bytes); });
    }
    void Close()
    {
        Guard([&] { File->Commit(); });
    }

private:
    // Any runtime_error from writing or committing is rethrown naming the file.
    template <class F> void Guard(F f)
    {
        try {
            f();
        } catch (const std::runtime_error& e) {
            throw std::runtime_error("Stream write error on " + Quoted(Path) + ": " + e.what());
        }
    }

    fs::path Path;
    std::optional<TFileReplacer> File;
};

struct TNpcBuffer {
    TNpcTable Table;
};
struct TEccBuffer {
    TEccTable Table;
};

// Reads a statistics file that must be exactly one record long.
template <class Buffer>
void ReadRecordFile(const fs::path& path, const char* what, Buffer& buffer)
{
    TInputFile file(path);
    // The size must match exactly, so a file holding a table of another shape is refused before
    // any read.
    if (file.Size != static_cast<int64_t>(sizeof buffer.Table))
        throw std::runtime_error(std::string(what) + " " + Quoted(path) + " is " + std::to_string(file.Size) +
                                 " bytes long; it must be " + std::to_string(sizeof buffer.Table) + " bytes");
    file.Read(&buffer.Table, sizeof buffer.Table);
}

template <class Entry>
bool StatsFinite(const Entry& e)
{
    return std::isfinite(e.Slope) && std::isfinite(e.Intercept) && std::isfinite(e.Sigma);
}

// Slope 0 would divide the bound by zero; a sigma of zero or below would cut
// with no or a negative margin.
bool Usable(const TProbCutStats& s)
{
    return std::isfinite(s.Slope) && std::isfinite(s.Intercept) && std::isfinite(s.Sigma) &&
           std::fabs(s.Slope) > 1e-12 && s.Sigma > 0.0;
}

} // namespace

// --- TPattern ----------------------------------------------------------------

TPattern::TPattern(int n, int stages, std::span<const int> squares)
{
    if (n != 8 && n != 10) throw std::runtime_error("Pattern for an unsupported board size " + std::to_string(n));
    if (stages < 1 || stages > MaxStages)
        throw std::runtime_error("A pattern has 1 to " + std::to_string(MaxStages) + " stages, not " +
                                 std::to_string(stages));
    if (squares.empty() || squares.size() > static_cast<std::size_t>(MaxPatternSquares))
        throw std::runtime_error("A pattern has 1 to " + std::to_string(MaxPatternSquares) + " squares, not " +
                                 std::to_string(squares.size()));
    Width = n + 2;
    Stages = stages;
    Size = static_cast<int32_t>(squares.size());
    std::bitset<BoardCells> seen;
    for (int s : squares) {
        const int row = s / Width, col = s % Width;
        // Row and column come from the padded width n+2, which keeps squares off the one-cell
        // border. For n=8, square 11 is row 1, column 1; square 10 is column 0 and is refused.
        if (s < 0 || s >= Width * Width || row < 1 || row > n || col < 1 || col > n)
            throw std::runtime_error("Pattern square " + std::to_string(s) + " is not on the board");
        if (seen[s]) throw std::runtime_error("Pattern square " + std::to_string(s) + " is listed twice");
        seen[s] = true;
    }
    Variants[0].assign(squares.begin(), squares.end());
    // Variants 1 to 3 each turn the one before by a quarter, variant 4 mirrors variant 0, and
    // variants 5 to 7 turn the mirror.
    for (int k = 1; k < 8; ++k) {
        const TPositions& from = Variants[k == 4 ? 0 : k - 1];
        TPositions& to = Variants[k];
        to.resize(from.size());
        for (std::size_t i = 0; i < from.size(); ++i)
            to[i] = k == 4 ? Mirror(from[i], Width) : QuarterTurn(from[i], Width);
    }
    BuildOrientations();
    // Every stage starts with zero float weights until Load replaces them.
    Weights.assign(Stages, std::vector<float>(TableSize(), 0.0f));
}

TPattern::~TPattern() = default;

void TPattern::BuildOrientations()
{
    Orientations.clear();
    Multiplicity.clear();
    std::array<std::bitset<BoardCells>, 8> sets;
    for (int k = 0; k < 8; ++k)
        for (int s : Variants[k]) sets[k][s] = true;
    bool matched[8] = {};
    // Variants that cover the same set of squares, in any order, become one orientation whose
    // Multiplicity counts them. If variants 0 and 4 cover the same squares, for example, the first
    // orientation has a multiplicity of at least 2.
    for (int k = 0; k < 8; ++k) {
        if (matched[k]) continue;
        Orientations.push_back(Variants[k]);
        Multiplicity.push_back(1);
        for (int j = k + 1; j < 8; ++j)
            if (!matched[j] && sets[j] == sets[k]) {
                matched[j] = true;
                ++Multiplicity.back();
            }
    }
}

void TPattern::Smooth(int limit)
{
    if (Converted()) throw std::runtime_error("Pattern weights are already converted; they cannot be smoothed");
    const int32_t size = TableSize();
    for (int i = 0; i < Stages; ++i) {
        // Stage j contributes 1 for the stage itself and 0.2/|i-j| otherwise; with three stages,
        // stage 0 uses 1, 0.2 and 0.1 over a total of 1.3.
        double factor[MaxStages];
        double total = 0.0;
        for (int j = 0; j < Stages; ++j) {
            factor[j] = j == i ? 1.0 : 0.2 / std::abs(i - j);
            total += factor[j];
        }
        std::vector<float>& own = Weights[i];
        for (int32_t c = 0; c < size; ++c) {
            double sum = 0.0;
            for (int j = 0; j < Stages; ++j) sum += factor[j] * Weights[j][c];
            const float average = static_cast<float>(sum / total);
            // Stages up to limit always take the average; later stages keep weights larger than
            // 0.0001 in size and replace only the near-zero ones.
            if (i <= limit || std::fabs(own[c]) <= 0.0001) own[c] = average;
        }
    }
}

void TPattern::ConvertToInt()
{
    if (Converted()) throw std::runtime_error("Pattern weights are already converted");
    // Weights are scaled by DiscValue and by the first orientation's multiplicity before rounding.
    const double scale = static_cast<double>(DiscValue) * Multiplicity[0];
    const int32_t size = TableSize();
    // Check everything first so that a bad weight leaves the pattern as it was.
    for (int s = 0; s < Stages; ++s)
        for (int32_t c = 0; c < size; ++c) {
            int32_t v;
            if (!ToUnits(Weights[s][c] * scale, v))
                throw std::runtime_error("Pattern weight out of range (stage " + std::to_string(s) +
                                         ", configuration " + std::to_string(c) + ")");
        }
    for (int s = 0; s < Stages; ++s) {
        std::vector<int32_t>& table = IntTables[s];
        table.resize(size);
        // A Single times 10^6 times 1, 2 or 4 is exact in a double.
        for (int32_t c = 0; c < size; ++c) ToUnits(Weights[s][c] * scale, table[c]);
        // Swapping with empty vectors releases the float memory rather than only clearing it.
        std::vector<float>().swap(Weights[s]);
    }
    TCoeffizients().swap(Weights);
}

// --- TEvaluation ---------------------------------------------------------------

TEvaluation::TEvaluation(std::string name, TProgressGauge* gauge) : Name(std::move(name)), Gauge(gauge) {}

TEvaluation::~TEvaluation() = default;

void TEvaluation::AddPattern(std::unique_ptr<TPattern> pattern)
{
    if (!pattern) throw std::runtime_error("AddPattern without a pattern");
    Patterns.push_back(std::move(pattern));
}

fs::path TEvaluation::FilePath(const std::string& extension) const
{
    return fs::current_path() / Name / (Name + extension);
}

int32_t TEvaluation::WeightTableCount() const
{
    // All patterns are taken to share the first pattern's stage count, as the engine constructor
    // requires.
    return Patterns.empty() ? 0 : static_cast<int32_t>(Patterns.size()) * Patterns[0]->Stages;
}

int64_t TEvaluation::WeightCount() const
{
    int64_t n = 0;
    for (const auto& p : Patterns) n += static_cast<int64_t>(p->Stages) * p->TableSize();
    return n;
}

bool TEvaluation::Converted() const
{
    // An evaluation without patterns counts as not converted, so no engine accepts it.
    if (Patterns.empty()) return false;
    for (const auto& p : Patterns)
        if (!p->Converted()) return false;
    return true;
}

void TEvaluation::Load()
{
    for (const auto& p : Patterns)
        if (p->Converted()) throw std::runtime_error("Evaluation " + Name + " is already converted; it cannot be loaded");
    // NpcFillDepth indexes the depth axis of the midgame table in FillNpcGaps, so it must lie
    // inside it.
    if (NpcFillDepth < 0 || NpcFillDepth >= NpcDepths)
        throw std::runtime_error("NpcFillDepth " + std::to_string(NpcFillDepth) + " is outside 0.." +
                                 std::to_string(NpcDepths - 1));

    if (Gauge) {
        Gauge->SetProgressText("Loading. Please wait...");
        Gauge->SetEnabled(true);
        Gauge->SetVisible(true);
        Gauge->SetMinValue(0);
        Gauge->SetMaxValue(WeightTableCount());
        Gauge->SetValue(0);
    }
    // The gauge is hidden on success and on every exception; the exception is then rethrown
    // unchanged.
    auto hideGauge = [this] {
        if (!Gauge) return;
        Gauge->SetProgressText("");
        Gauge->SetEnabled(false);
        Gauge->SetVisible(false);
    };

    try {
        // Everything is read aside and taken over only when all three files
        // have been read without fault.
        std::vector<TCoeffizients> weights(Patterns.size());
        std::array<int32_t, BoardCells> discTerm{};
        std::unique_ptr<TNpcBuffer> npc;
        std::unique_ptr<TEccBuffer> ecc;

        const fs::path coePath = FilePath(".coe");
        {
            TInputFile file(coePath);
            // Checked before the first read, so that the message can say what is wrong.
            if (file.Size < 4 * WeightCount())
                file.ReadError("it is " + std::to_string(file.Size) + " bytes long, but the weights alone take " +
                               std::to_string(4 * WeightCount()) + " bytes");
            // Weights are read per pattern and stage in pattern order, the order
            // WriteCoefficientFile writes. Each must round to an Integer after scaling, though the
            // stored floats stay unscaled.
            int value = 0;
            for (std::size_t p = 0; p < Patterns.size(); ++p) {
                const TPattern& pattern = *Patterns[p];
                const double scale = static_cast<double>(DiscValue) * pattern.Multiplicity[0];
                weights[p].resize(pattern.Stages);
                for (int s = 0; s < pattern.Stages; ++s) {
                    std::vector<float>& table = weights[p][s];
                    table.resize(pattern.TableSize());
                    file.Read(table.data(), table.size() * sizeof(float));
                    for (std::size_t c = 0; c < table.size(); ++c) {
                        int32_t v;
                        if (!ToUnits(table[c] * scale, v))
                            throw std::runtime_error("Coefficient file " + Quoted(coePath) +
                                                     " holds an unusable weight (pattern " + std::to_string(p + 1) +
                                                     ", stage " + std::to_string(s) + ", configuration " +
                                                     std::to_string(c) + ")");
                    }
                    // Each finished table advances the gauge by one, so it reaches
                    // WeightTableCount once all tables are read.
                    if (Gauge) {
                        ProcessMessages();
                        Gauge->SetValue(++value);
                    }
                }
            }
            // Whatever follows the weights is the disc-term list; 12 bytes give three values.
            const int64_t tail = file.Size - file.Position;
            if (tail % 4 != 0)
                file.ReadError("the " + std::to_string(tail) + " bytes after the weights are no whole number of "
                               "4-byte disc-term values");
            if (tail / 4 > MaxDiscTermValues)
                throw std::runtime_error("Coefficient file " + Quoted(coePath) + " holds " + std::to_string(tail / 4) +
                                         " disc-term values after its weights; at most " +
                                         std::to_string(MaxDiscTermValues) + " fit");
            float values[MaxDiscTermValues];
            const int count = static_cast<int>(tail / 4);
            file.Read(values, count * sizeof(float));
            // Value i is the term for 4+i discs, so entries below 4 and beyond the file's count
            // stay 0.
            for (int i = 0; i < count; ++i)
                if (!ToUnits(values[i] * static_cast<double>(DiscValue), discTerm[4 + i]))
                    throw std::runtime_error("Coefficient file " + Quoted(coePath) +
                                             " holds an unusable disc-term value for " + std::to_string(4 + i) +
                                             " discs");
        }

        const fs::path npcPath = FilePath(".npc");
        if (fs::exists(npcPath)) {
            // The buffer may start uninitialised because ReadRecordFile fills it whole or throws.
            npc = std::make_unique_for_overwrite<TNpcBuffer>(); // filled whole by the read
            ReadRecordFile(npcPath, "Midgame ProbCut file", *npc);
            for (const auto& plane : npc->Table)
                for (const auto& row : plane)
                    for (const TNpcEntry& e : row)
                        if (!StatsFinite(e))
                            throw std::runtime_error("Midgame ProbCut file " + Quoted(npcPath) +
                                                     " holds a value that is not a finite number");
            // Gaps are filled only after every value has proved finite, and only in the buffer,
            // before it is taken over.
            FillNpcGaps(npc->Table);
        }
        const fs::path eccPath = FilePath(".ecc");
        if (fs::exists(eccPath)) {
            ecc = std::make_unique_for_overwrite<TEccBuffer>();
            ReadRecordFile(eccPath, "Endgame ProbCut file", *ecc);
            for (const auto& row : ecc->Table)
                for (const TEccEntry& e : row)
                    if (!StatsFinite(e))
                        throw std::runtime_error("Endgame ProbCut file " + Quoted(eccPath) +
                                                 " holds a value that is not a finite number");
        }

        // Nothing from here on throws, so the evaluation changes only after all three files have
        // passed.
        for (std::size_t p = 0; p < Patterns.size(); ++p) Patterns[p]->Weights = std::move(weights[p]);
        DiscTerm = discTerm;
        // A missing statistics file leaves an all-zero table. Its zero slopes make the midgame
        // query use its model, and the endgame query report no usable statistics.
        if (npc) std::memcpy(&NpcTable, &npc->Table, sizeof NpcTable);
        else std::memset(&NpcTable, 0, sizeof NpcTable);
        if (ecc) std::memcpy(&EccTable, &ecc->Table, sizeof EccTable);
        else std::memset(&EccTable, 0, sizeof EccTable);
    } catch (...) {
        hideGauge();
        throw;
    }
    hideGauge();
}

void TEvaluation::FillNpcGaps(TNpcTable& table) const
{
    const int m = NpcFillDepth;
    for (int discs = 0; discs < NpcMaxDiscs; ++discs)
        for (int d = 0; d < NpcDepths; ++d)
            for (int s = 0; s < NpcDepths; ++s) {
                TNpcEntry& e = table[discs][d][s];
                // Only entries with a zero slope whose deep depth exceeds the shallow one are
                // filled; k is the depth gap.
                const int k = d - s;
                if (e.Slope != 0.0 || k <= 0) continue;
                // Copy: a gap at deep depth M is its own reference.
                const TNpcEntry ref = k <= m ? table[discs][m][m - k] : table[discs][m][0];
                const double widening = k <= m ? 0.0 : (k - m) / 1.2;
                e.Slope = ref.Slope;
                e.Intercept = ref.Intercept;
                e.Sigma = ref.Sigma + widening;
            }
}

void TEvaluation::SmoothAll(int limit)
{
    for (auto& p : Patterns) p->Smooth(limit);
}

void TEvaluation::ConvertAll()
{
    for (auto& p : Patterns) {
        p->ConvertToInt();
        if (Gauge) ProcessMessages();
    }
}

bool TEvaluation::MidgameProbCutStats(int discs, int empties, int deep, int shallow, TProbCutStats& stats) const
{
    if (deep <= NpcMaxDepth && discs >= 1 && discs <= NpcMaxDiscs && deep >= 0 && deep < NpcDepths && shallow >= 0 &&
        shallow < NpcDepths) {
        const TNpcEntry& e = Npc(discs, deep, shallow);
        auto zero = [](double x) { return std::fabs(x) <= 1e-12; };
        // Table entries are used only when all three values are nonzero and the slope is at most 3
        // in size; otherwise the linear model decides.
        if (!zero(e.Slope) && !zero(e.Intercept) && !zero(e.Sigma) && std::fabs(e.Slope) <= 3.0) {
            stats = {e.Slope, e.Intercept, e.Sigma};
            return Usable(stats);
        }
    }
    const auto& c = MidgameModel;
    stats.Slope = c[0] + c[3] * empties + c[6] * deep + c[9] * shallow;
    stats.Intercept = c[1] + c[4] * empties + c[7] * deep + c[10] * shallow;
    // The model's sigma is widened by 40 percent.
    stats.Sigma = (c[2] + c[5] * empties + c[8] * deep + c[11] * shallow) * 1.4;
    return Usable(stats);
}

bool TEvaluation::EndgameProbCutStats(int empties, int shallow, TProbCutStats& stats) const
{
    // Up to EccLastEmpties only the table is used: counts below its first row, or a shallow depth
    // outside it, give no statistics at all.
    if (empties <= EccLastEmpties) {
        if (empties < EccFirstEmpties || shallow < 0 || shallow >= EccDepths) return false;
        const TEccEntry& e = Ecc(empties, shallow);
        stats = {e.Slope, e.Intercept, e.Sigma};
        return Usable(stats);
    }
    const auto& c = EndgameModel;
    stats.Slope = c[0] + c[3] * empties + c[6] * empties + c[9] * shallow;
    stats.Intercept = c[1] + c[4] * empties + c[7] * empties + c[10] * shallow;
    stats.Sigma = c[2] + c[5] * empties + c[8] * empties + c[11] * shallow;
    return Usable(stats);
}

// --- writers -------------------------------------------------------------------

void WriteCoefficientFile(const fs::path& file, const TEvaluation& evaluation, std::span<const float> discTerm)
{
    // These checks run before the file is created, so a bad call leaves no file behind.
    if (discTerm.size() > static_cast<std::size_t>(MaxDiscTermValues))
        throw std::runtime_error("At most " + std::to_string(MaxDiscTermValues) + " disc-term values fit, not " +
                                 std::to_string(discTerm.size()));
    // Converted patterns have dropped their float weights, so only unconverted evaluations can be
    // written.
    for (const auto& p : evaluation.Patterns) {
        if (p->Weights.size() != static_cast<std::size_t>(p->Stages))
            throw std::runtime_error("Pattern weights of evaluation " + evaluation.Name + " are not present");
        for (const auto& table : p->Weights)
            if (table.size() != static_cast<std::size_t>(p->TableSize()))
                throw std::runtime_error("Pattern weights of evaluation " + evaluation.Name + " are not present");
    }
    TOutputFile out(file);
    // Patterns, stages and disc terms go out in the order Load reads them, with no header.
    for (const auto& p : evaluation.Patterns)
        for (const auto& table : p->Weights) out.Write(table.data(), table.size() * sizeof(float));
    out.Write(discTerm.data(), discTerm.size() * sizeof(float));
    out.Close();
}

void WriteNpcFile(const fs::path& file, const TNpcTable& table)
{
    TOutputFile out(file);
    // The table's bytes are written raw, so the file is exactly as long as ReadRecordFile demands.
    out.Write(&table, sizeof table);
    out.Close();
}

void WriteEccFile(const fs::path& file, const TEccTable& table)
{
    TOutputFile out(file);
    // The same raw layout as the midgame file, sized to the endgame table.
    out.Write(&table, sizeof table);
    out.Close();
}

} // namespace kelvaris
