// Writes engine/Othello8x8BitboardMoves.cpp: the per-square bitboard move
// code of the 8x8 engine. Every square gets straight-line code with constant
// masks. In the hashed operation every run of flipped discs is its own bit
// test carrying the xor of the Zobrist flip keys of its discs; the plain and
// the counting operations, the solver's innermost code, share one
// branch-free function per square that returns the flipped discs.
//
//   GenBitboardMoves OUTPUT          write the file
//   GenBitboardMoves --check FILE    exit 1 when FILE differs from what would be written
//
// The keys are drawn here exactly as THashTable::InitKeys draws them (same
// generator, seed and order); a test checks the constants against the
// run-time table, so any change of the drawing shows up at once.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <string>

namespace {

constexpr int Cells = 151;
uint32_t FlipKey[2][Cells];

void DrawKeys()
{
    uint32_t seed = 123456789u;
    auto draw = [&seed]() {
        seed = seed * 134775813u + 1u;
        return static_cast<uint32_t>((0xFFFFFFFFull * seed) >> 32);
    };
    for (int p = 0; p < 2; ++p) {
        (void)draw(); // side key: cancels in every flip key
        for (int s = 0; s < Cells; ++s) {
            const uint32_t w = draw();
            const uint32_t b = draw();
            FlipKey[p][s] = w ^ b;
        }
    }
}

int BitOf(int square) { return 8 * (square / 10 - 1) + (square % 10 - 1); }

std::string Hex64(uint64_t v)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "0x%016llXull", static_cast<unsigned long long>(v));
    return buf;
}

std::string Hex32(uint32_t v)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%08Xu", v);
    return buf;
}

// Cells before the edge in direction d from (row, col).
int Room(int row, int col, int d)
{
    switch (d) {
    case 1: return 8 - col;
    case -1: return col - 1;
    case 10: return 8 - row;
    case -10: return row - 1;
    case 11: return std::min(8 - row, 8 - col);
    case -11: return std::min(row - 1, col - 1);
    case 9: return std::min(8 - row, col - 1);
    case -9: return std::min(row - 1, 8 - col);
    }
    return 0;
}

int TotalRuns = 0;

// The ladder of one direction: the run of length k flips when cells
// 1..k hold the opponent and cell k+1 the mover; longest run last.
void EmitBlock(std::ostream& out, int square, int d, int n)
{
    auto bit = [&](int i) { return uint64_t{1} << BitOf(square + i * d); };
    auto run = [&](int k, const std::string& indent) {
        uint64_t mask = 0;
        uint32_t x0 = 0, x1 = 0;
        for (int i = 1; i <= k; ++i) {
            mask |= bit(i);
            x0 ^= FlipKey[0][square + i * d];
            x1 ^= FlipKey[1][square + i * d];
        }
        ++TotalRuns;
        out << indent << "{ n += " << k << "; f |= " << Hex64(mask) << "; hi ^= " << Hex32(x0) << "; hl ^= "
            << Hex32(x1) << "; }\n";
    };
    const char* opp = "OppBits";
    const char* own = "OwnBits";
    out << "        // " << (d > 0 ? "+" : "") << d << "\n";
    out << "        if (" << opp << " & " << Hex64(bit(1)) << ") {\n";
    for (int i = 2; i <= n - 1; ++i) {
        out << "            " << (i == 2 ? "if" : "else if") << " (!(" << opp << " & " << Hex64(bit(i)) << ")) {\n";
        out << "                if (" << own << " & " << Hex64(bit(i)) << ")\n";
        run(i - 1, "                    ");
        out << "            }\n";
    }
    out << "            " << (n > 2 ? "else if" : "if") << " (" << own << " & " << Hex64(bit(n)) << ")\n";
    run(n - 1, "                ");
    out << "        }\n";
}

// One direction without branches: the first cell of the ray that is not
// the opponent's ends the run; when it holds a disc of the mover, the cells
// before it flip. Rays that grow towards higher bits find that cell by a
// carry through the opponent's discs, rays towards lower bits by the
// highest set bit.
void EmitBranchless(std::ostream& out, int square, int d, int n)
{
    uint64_t ray = 0;
    for (int i = 1; i <= n; ++i) ray |= uint64_t{1} << BitOf(square + i * d);
    const std::string m = Hex64(ray);
    const bool up = BitOf(square + d) > BitOf(square);
    // every run of this direction is one of the counted runs
    TotalRuns += n - 1;
    out << "    // " << (d > 0 ? "+" : "") << d << "\n";
    if (up) {
        out << "    x = ((O | " << Hex64(~ray) << ") + 1) & P & " << m << ";\n";
        out << "    f |= (x - (x != 0)) & " << m << ";\n";
    } else {
        out << "    x = (uint64_t{1} << (63 ^ __builtin_clzll((~O & " << m << ") | 1))) & P & " << m << ";\n";
        out << "    f |= (0 - (x << 1)) & " << m << ";\n";
    }
}

// The plain and the counting operation share one function per square that
// returns the flipped discs; the solver's innermost code, so without
// branches (a mispredicted test costs more than the arithmetic) and with
// only the registers its own directions need.
void EmitFlipFunctions(std::ostream& out)
{
    static const int Order[8] = {1, -1, 10, -10, 9, -9, 11, -11};
    out << "namespace {\n\n";
    out << "uint64_t NoFlips(uint64_t, uint64_t) { return 0; }\n";
    for (int row = 1; row <= 8; ++row)
        for (int col = 1; col <= 8; ++col) {
            const int sq = 10 * row + col;
            out << "\nuint64_t Flips" << sq << "(uint64_t P, uint64_t O)\n{\n";
            out << "    uint64_t f = 0, x;\n";
            for (int j = 0; j < 8; ++j) {
                const int d = Order[j];
                const int n = Room(row, col, d);
                if (n >= 2) EmitBranchless(out, sq, d, n);
            }
            out << "    return f;\n}\n";
        }
    out << "\n} // namespace\n\n";
    out << "// Squares 0..99; frame squares flip nothing.\n";
    out << "const TFlipsFunction FlipsBySquare8x8[100] = {";
    for (int sq = 0; sq < 100; ++sq) {
        const bool inner = sq / 10 >= 1 && sq / 10 <= 8 && sq % 10 >= 1 && sq % 10 <= 8;
        out << (sq % 10 == 0 ? "\n    " : " ") << (inner ? "Flips" + std::to_string(sq) : std::string("NoFlips"))
            << ",";
    }
    out << "\n};\n";
}

// The hashed operation: a ladder of bit tests per direction, every run its
// own test carrying the xor of the flip keys of its discs.
void EmitHashed(std::ostream& out)
{
    static const int Order[8] = {1, 10, 9, 11, -1, -10, -9, -11};
    out << "int TOthello8x8PatternEngine::MakeMoveBitboardHashed(int square)\n{\n";
    out << "    int n = 0;\n";
    out << "    uint64_t f = 0, placed;\n";
    out << "    uint32_t hi = 0, hl = 0;\n";
    out << "    switch (square) {\n";
    for (int row = 1; row <= 8; ++row)
        for (int col = 1; col <= 8; ++col) {
            const int sq = 10 * row + col;
            out << "    case " << sq << ": {\n";
            out << "        placed = " << Hex64(uint64_t{1} << BitOf(sq)) << ";\n";
            for (int j = 0; j < 8; ++j) {
                const int d = Order[j];
                const int n = Room(row, col, d);
                if (n >= 2) EmitBlock(out, sq, d, n);
            }
            out << "        break;\n    }\n";
        }
    out << "    default:\n        return 0;\n    }\n";
    out << "    if (n) {\n";
    out << "        OwnBits |= f | placed;\n";
    out << "        OppBits ^= f;\n";
    out << "        HashIndex ^= hi;\n";
    out << "        HashLock ^= hl;\n";
    out << "    }\n";
    out << "    return n;\n}\n";
}

std::string Generate()
{
    DrawKeys();
    std::ostringstream out;
    out << "// Generated by engine/generator/GenBitboardMoves.cpp: do not edit; the build\n"
           "// checks that this file is what the generator writes.\n"
           "//\n"
           "// One straight-line case per square with constant masks: a branch-free\n"
           "// function of the flipped discs for the plain and the counting operation,\n"
           "// and in the hashed operation a test per run of flipped discs with its own\n"
           "// xor of flip keys.\n"
           "#include \"Othello8x8PatternEngine.h\"\n\n"
           "namespace kelvaris {\n\n";
    TotalRuns = 0;
    EmitFlipFunctions(out);
    out << "\n";
    EmitHashed(out);
    out << "\n} // namespace kelvaris\n";
    if (TotalRuns != 2 * 1036) throw std::runtime_error("generator: wrong number of runs");
    return out.str();
}

} // namespace

int main(int argc, char** argv)
{
    try {
        const std::string text = Generate();
        if (argc == 3 && std::strcmp(argv[1], "--check") == 0) {
            std::ifstream in(argv[2], std::ios::binary);
            std::stringstream have;
            have << in.rdbuf();
            if (!in || have.str() != text) {
                std::cerr << argv[2] << " is out of date: rebuild the target regenerate_bitboard_moves\n";
                return 1;
            }
            return 0;
        }
        if (argc == 2) {
            std::ofstream out(argv[1], std::ios::binary);
            out << text;
            if (!out) throw std::runtime_error(std::string("cannot write ") + argv[1]);
            return 0;
        }
        std::cerr << "usage: GenBitboardMoves OUTPUT | --check FILE\n";
        return 2;
    } catch (const std::exception& e) {
        std::cerr << "error: " << e.what() << "\n";
        return 1;
    }
}
