// kelvaris-bench signature [FILE]: node counts, values and best moves of a
// few fixed searches and solves of every engine, on synthetic weights so
// that no data file matters. Any change to move ordering, pruning or the
// table shows up as a changed count. With FILE (the expected lines) it
// fails on the first difference.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "Commands.h"
#include "EngineGame.h"
#include "PlainEngine.h"

using namespace kelvaris;
using namespace kelvaris::bench;

namespace {

struct TSignatureCase {
    const char* Name;
    const char* EngineKey; // nullptr: the plain engine on BoardType
    int BoardType;
    int Empties;
    int Depth; // 0: exact solve
};

// Each case runs in a few tens of milliseconds in a release build.
constexpr TSignatureCase Cases[] = {
    {"plain-8x8-depth8", nullptr, BoardType8x8, 44, 8},
    {"plain-octagon-depth6", nullptr, BoardTypeOctagon, 68, 6},
    {"plain-8x8-solve15", nullptr, BoardType8x8, 15, 0},
    {"morvik-depth9", "MORVIK", BoardType8x8, 44, 9},
    {"talsen-depth9", "TALSEN", BoardType8x8, 40, 9},
    {"10x10-depth6", "BRENK_10x10", BoardType10x10, 80, 6},
    {"octagon-depth7", "BRENK_OCTAGON", BoardTypeOctagon, 68, 7},
    {"10x10-solve14", "BRENK_10x10", BoardType10x10, 14, 0},
    {"morvik-solve17", "MORVIK", BoardType8x8, 17, 0},
};

std::string RunCase(const TSignatureCase& c)
{
    std::unique_ptr<TOthelloEngine> e;
    if (c.EngineKey) {
        const TGameKind& kind = GameKind(c.EngineKey);
        e = CreateEngine(kind, c.Name, 18, SyntheticEvaluationOf(kind));
    } else {
        e = MakeBenchEngine(c.BoardType, "plain", 18);
    }
    FixedPosition(*e, c.Empties);
    TFixedSearchInfo info;
    info.Depth = c.Depth;
    info.SolveEmpties = c.Depth == 0 ? c.Empties : 0;
    int move = 0;
    const int32_t value = e->ThinkFixed(info, move);
    std::ostringstream line;
    line << c.Name << " nodes " << e->NodeCount << " value " << value << " move "
         << (move == PassMove ? "pass" : e->MoveToText(move));
    return line.str();
}

} // namespace

int RunSignature(const Args& args)
{
    if (args.size() > 1) throw std::runtime_error("usage: signature [FILE]");
    std::vector<std::string> expected;
    if (!args.empty()) {
        std::ifstream in(args[0]);
        if (!in) throw std::runtime_error("cannot open " + args[0]);
        for (std::string line; std::getline(in, line);)
            if (!line.empty() && line[0] != '#') expected.push_back(line);
    }
    if (args.empty()) std::printf("# kelvaris-bench signature: the expected lines (see tests/CMakeLists.txt)\n");
    int differences = 0;
    for (size_t i = 0; i < std::size(Cases); ++i) {
        const std::string got = RunCase(Cases[i]);
        std::printf("%s\n", got.c_str());
        if (args.empty()) continue;
        const std::string want = i < expected.size() ? expected[i] : "(nothing)";
        if (got != want) {
            std::printf("  expected: %s\n", want.c_str());
            ++differences;
        }
    }
    if (!args.empty() && expected.size() != std::size(Cases)) {
        std::printf("%s holds %zu lines for %zu cases\n", args[0].c_str(), expected.size(), std::size(Cases));
        ++differences;
    }
    if (differences) std::printf("signature: %d difference(s)\n", differences);
    return differences ? 1 : 0;
}
