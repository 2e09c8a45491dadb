// Move ordering: shallow searches, mobility, the link sort and the hash move.
#include "OthelloEngine.h"
#include "SearchMath.h"

namespace kelvaris {

// Keys each move by a search after it, at a depth set by the empties left and negated to the
// mover's view; a large offset lifts moves that reach threshold above those that miss.
void TOthelloEngine::OrderBySearch(TMoveList& list, int32_t threshold)
{
    for (TMoveRecord* r = list.First(); r; r = r->Next) {
        MakeMove(*r);
        ++NodeCount;
        SwitchPlayer();
        const int e = Empties;
        const int d = OrderDepthByEmpties(e);
        int32_t v;
        if (d == 0) {
            ++NodeCount;
            v = -Evaluate();
        } else {
            int32_t margin;
            v = -PVSearch(-ScoreInfinity, ScoreInfinity, d, false, false, -1, margin);
        }
        const double corners = CornerStability(OtherSide);
        int32_t key;
        if (v >= threshold) {
            // Moves that reach the threshold come first, those leaving the
            // opponent fewer replies ahead.
            double w;
            if (e <= 0) w = 4.0;
            else if (Selectivity == ScoreInfinity) w = 1000.0 / (double(e) * e);
            else w = Selectivity * 0.5 / (double(e) * e);
            // Each reply costs w: at 10 empties exactly, w = 1000/100 = 10, so v = 3,000,000 with
            // five replies and two corner points gives k = 1000 * (3 - 50 + 3) = -44000.
            const double k = 1000.0 * (v / 1e6 - CountMoves() * w + 1.5 * corners);
            key = RoundToInt32(k + 1999900000.0); // the offset is whole: same as Round(k) + offset
        } else {
            key = RoundToInt32(1000.0 * (v / 1e6 + 2.5 * corners));
        }
        // UndoMove gives flipped discs back to OtherSide, so the mover must be the side to move
        // again first.
        SwitchPlayer();
        UndoMove(*r);
        r->SortKey = key;
    }
    SortByKey(list);
}

void TOthelloEngine::OrderByShallowSearch(TMoveList& list, int depth, int extraDepth)
{
    // Keys are full-window values from the mover's view.
    const int d = OrderDepthByDepth(depth) + extraDepth;
    for (TMoveRecord* r = list.First(); r; r = r->Next) {
        ++NodeCount;
        MakeMove(*r);
        SwitchPlayer();
        int32_t key;
        if (d == 0) {
            ++NodeCount;
            key = -Evaluate();
        } else {
            int32_t margin;
            key = -PVSearch(-ScoreInfinity, ScoreInfinity, d, false, false, -1, margin);
        }
        SwitchPlayer();
        UndoMove(*r);
        r->SortKey = key;
    }
    SortByKey(list);
}

void TOthelloEngine::OrderByMobility(TMoveList& list)
{
    for (TMoveRecord* r = list.First(); r; r = r->Next) {
        MakeMoveParity(*r);
        ++NodeCount;
        SwitchPlayer();
        // Two corner points with four opponent replies give 2 - 64 = -62.
        const int key = CornerStability(OtherSide) - 16 * CountMoves();
        SwitchPlayer();
        UndoMoveParity(*r);
        r->SortKey = key;
    }
    SortByKey(list);
}

// Head itself never moves; each pass splices the largest remaining key in right after p.
void TOthelloEngine::SortByKey(TMoveRecord* head)
{
    // Selection sort on the links; a later record wins only with a strictly
    // greater key, so equal keys keep their list order.
    for (TMoveRecord* p = head; p->Next; p = p->Next) {
        TMoveRecord* bestPrev = p;
        TMoveRecord* best = p->Next;
        for (TMoveRecord *prev = best, *q = best->Next; q; prev = q, q = q->Next)
            if (q->SortKey > best->SortKey) {
                best = q;
                bestPrev = prev;
            }
        if (best != p->Next) {
            bestPrev->Next = best->Next;
            best->Next = p->Next;
            p->Next = best;
        }
    }
}

// Relinks the matching record to follow head and returns it; with no match the list stays as it
// was and nullptr comes back.
TMoveRecord* TOthelloEngine::MoveToFront(TMoveRecord* head, int square)
{
    for (TMoveRecord *prev = head, *r = head->Next; r; prev = r, r = r->Next) {
        if (r->Square != square) continue;
        if (prev != head) {
            prev->Next = r->Next;
            r->Next = head->Next;
            head->Next = r;
        }
        return r;
    }
    return nullptr;
}

int TOthelloEngine::FinalScore() const
{
    int black = 0, white = 0;
    for (int s = FirstInnerSquare; s <= LastInnerSquare; ++s) {
        if (Board[s] == Black) ++black;
        else if (Board[s] == White) ++white;
    }
    // Empties go to the winner: on 100 squares, 60 to 30 scores 100 - 60 = 40; a tie scores 0.
    if (black == white) return 0;
    if (black > white) return SquareCount() - 2 * white;
    return -(SquareCount() - 2 * black);
}

} // namespace kelvaris
