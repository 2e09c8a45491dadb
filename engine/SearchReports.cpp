// Progress texts of a search: score, nodes, best line, depth, root move.
#include <algorithm>
#include <cmath>
#include <string>

#include "OthelloEngine.h"

namespace kelvaris {

namespace {

// Fixed decimals with halves rounded away from zero, as the status panels
// have always shown them; minDigits pads the integer part with zeros.
std::string FormatFixed(double x, int decimals, int minDigits = 1)
{
    double scale = 1;
    for (int i = 0; i < decimals; ++i) scale *= 10;
    const double r = std::round(x * scale); // halves away from zero
    if (!std::isfinite(r)) return "0";
    const bool negative = r < 0;
    const unsigned long long units = static_cast<unsigned long long>(std::fabs(r));
    const unsigned long long p = static_cast<unsigned long long>(scale);
    std::string whole = std::to_string(units / p);
    if (static_cast<int>(whole.size()) < minDigits) whole.insert(0, minDigits - whole.size(), '0');
    std::string text = negative && units != 0 ? "-" + whole : whole;
    if (decimals > 0) {
        std::string frac = std::to_string(units % p);
        frac.insert(0, decimals - frac.size(), '0');
        text += "." + frac;
    }
    return text;
}

} // namespace

std::string TOthelloEngine::ScoreText(double score, double percent)
{
    if (percent < 0) return FormatFixed(score, 3);
    if (percent == 100 || percent == 0) return FormatFixed(score, 0) + "  [100%]";
    return FormatFixed(score, 0) + "  [" + FormatFixed(percent, 0, 2) + "%]";
}

void TOthelloEngine::ReportScore(double score, double percent)
{
    // An evaluation may pass the board's size; no margin of a game can.
    const double squares = SquareCount();
    if (OnScore) OnScore(*this, ScoreText(std::clamp(score, -squares, squares), percent));
}

void TOthelloEngine::ReportNodes()
{
    if (OnNodes) OnNodes(*this, std::to_string(NodeCount));
}

void TOthelloEngine::ReportDepth(int depth)
{
    if (OnDepth) OnDepth(*this, std::to_string(depth));
}

void TOthelloEngine::ReportMoveProgress(int i, int n, int square)
{
    if (!OnMoveProgress) return;
    OnMoveProgress(*this, "[" + std::to_string(i) + "/" + std::to_string(n) + "] " + MoveToText(square));
}

void TOthelloEngine::ReportBestLine(int depth) { ReportBestLine(depth, 0); }

void TOthelloEngine::ReportBestLine(int depth, int rootMove)
{
    // The line plays its moves out on the engine: not for nobody, as in the
    // analysis worker and the tools.
    if (!OnBestLine) return;
    std::string s;
    RootLine(ShowWholeLine ? depth : 1, rootMove, s);
    OnBestLine(*this, s);
}

std::string TOthelloEngine::BestLine(int depth)
{
    std::string s;
    BestLine(depth, s);
    return s;
}

void TOthelloEngine::BestLine(int depth, std::string& s)
{
    s.clear();
    if (depth <= 0) return;
    // The 8x8 solver keeps its nodes of few empties in a table of their own:
    // its exact entry wins over a midgame one, as a store would have it.
    const THashEntry* e = HashTable->Probe(HashIndex, HashLock);
    if (!e || e->DiscFlag != 1)
        if (const THashEntry* solved = TableFor(Empties).Probe(HashIndex, HashLock)) e = solved;
    if (!e) {
        s = " ";
        return;
    }
    if (!LineThrough(e->BestMove, depth, s)) s = "ERROR";
}

void TOthelloEngine::RootLine(int depth, int rootMove, std::string& s)
{
    s.clear();
    if (depth <= 0) return;
    // A root search knows its best move; the table may have lost the root's
    // entry to another position or refused it, which left the line blank.
    if (rootMove != 0 && LineThrough(rootMove, depth, s)) return;
    BestLine(depth, s);
}

bool TOthelloEngine::LineThrough(int move, int depth, std::string& s)
{
    std::string rest;
    if (move == PassMove) {
        s = "pa ";
        SwitchPlayer();
        ToggleSideKeys();
        BestLine(depth - 1, rest);
        RestoreSideKeys();
        SwitchPlayer();
        s += rest;
        return true;
    }
    TMoveList list;
    GenerateMovesHashed(list);
    TMoveRecord* r = list.First();
    while (r && r->Square != move) r = r->Next;
    if (!r) return false;
    s = MoveToText(move) + " ";
    MakeMove(*r);
    SwitchPlayer();
    BestLine(depth - 1, rest);
    SwitchPlayer();
    UndoMove(*r);
    s += rest;
    return true;
}

} // namespace kelvaris
