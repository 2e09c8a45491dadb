// The four game kinds: the one place that maps an engine key to its
// evaluation class, engine class and board. The window, the bench and the
// trainer all build their engines here.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <string_view>

#include "BoardTypes.h"

namespace kelvaris {

class TEvaluation;
class TOthelloEngine;
class TProgressGauge;

struct TGameKind {
    const char* EngineKey;        // ENGINES.NAME: "MORVIK", "TALSEN", "BRENK_10x10", "BRENK_OCTAGON"
    const char* EvaluationName;   // folder and file name of its evaluation
    int BoardType;                // 8, 10 or 88
    void (*Define)(TEvaluation&); // the evaluation class's patterns and search parameters
};

// In the order the keys are compared: Talsen, Morvik, 10x10, octagon.
const std::array<TGameKind, 4>& GameKinds();

// The kind of an engine key, or nullptr when the key names none.
const TGameKind* FindGameKind(std::string_view engineKey);
// The kind whose evaluation has this name, or nullptr.
const TGameKind* FindGameKindByEvaluation(std::string_view evaluationName);
// Throws std::runtime_error naming the key when it names no kind.
const TGameKind& GameKind(std::string_view engineKey);

// Cells per side of a board kind: 8 for 8, 10 for 10 and 88; throws for any other.
int BoardSizeOf(int boardType);
// Playable squares: 64, 100, 88.
int SquareCountOf(int boardType);
// An empty framed board of the kind: frame and the octagon's cut squares Outside.
TBoard EmptyBoard(int boardType);
// The start position of the kind: white on d4 and e5, black on e4 and d5
// (8x8; the same four centre squares on 10x10).
TBoard StartBoard(int boardType);
// Sets the octagon's cut squares Outside; other kinds are left as they are.
void CutOctagonCorners(TBoard& board, int boardType);

// The kind's evaluation, its files loaded from the folder named after it
// under the current directory (gauge may be null). Throws on a bad file.
std::shared_ptr<TEvaluation> CreateEvaluation(const TGameKind& kind, TProgressGauge* gauge = nullptr);
// The kind's evaluation without its files: patterns, stages and search
// parameters, zero weights, not converted.
std::shared_ptr<TEvaluation> CreateEvaluationShell(const TGameKind& kind);
// The engine class paired with the kind, with a table of 2^hashBits entries.
// Not thread-safe: every table draws its keys from the one program generator.
std::unique_ptr<TOthelloEngine> CreateEngine(const TGameKind& kind, std::string name, double hashBits,
                                             std::shared_ptr<TEvaluation> evaluation);

} // namespace kelvaris
