// kelvaris-bench: speed and strength measurements of the engines.
#include <cstdio>
#include <cstring>
#include <exception>

#include "Commands.h"

namespace {

// One command of the tool. The name must equal the first argument exactly. The usage line is
// printed by Usage. The handler gets the arguments after the name and returns the process exit
// code.
struct Command {
    const char* name;
    const char* usage;
    int (*run)(const Args&);
};

// Usage prints the entries in this order. Lookup runs the first entry whose name matches, so a
// second entry with the same name would never run.
const Command Commands[] = {
    {"perft", "perft KIND DEPTH        move-generation count (KIND 8, 10 or 88)", RunPerft},
    {"search", "search KIND DEPTH [EMPTIES [ENGINE]]  fixed-depth search of a fixed position", RunSearch},
    {"match", "match KIND A B [OPENINGS [THREADS]]  engine against engine (A, B: NAME[@DIR][:DEPTH]; OPENINGS: N or random:N[:PLIES])", RunMatch},
    {"play", "play KIND [BLACK [WHITE]]  one engine-against-engine game on the terminal", RunPlay},
    {"evalerror", "evalerror FILE [PLAYER...]  8x8 evaluation and short searches against exact scores (PLAYER: NAME[@DIR])",
     RunEvalError},
    {"evalstages", "evalstages KIND DEPTH [PLAYER...]  evaluation against a deeper search, by stage", RunEvalStages},
    {"depthtime", "depthtime KIND DEPTH PLAYER...  time and nodes to a fixed depth on the same positions", RunDepthTime},
    {"eval", "eval                    evaluation load times (shipped files, else synthetic) and Evaluate rate", RunEval},
    {"solve", "solve FILE [HASHBITS] [root] [eval=mobility|discs|none] [ENGINE]  exact solves of endgame test positions",
     RunSolve},
    {"signature", "signature [FILE]        node counts of fixed searches and solves; FILE: the expected lines",
     RunSignature},
    {"book", "book files GAMES [KIND] save and load a book generated from GAMES random games\n"
             "  book learn [KIND [ENGINE[:DEPTH] [SOLVE [GAMES]]]]  learn finished games into an empty book", RunBook},
};

// Exit code 2 marks a bad invocation, apart from the 1 returned when a handler throws.
int Usage()
{
    std::fprintf(stderr, "usage: kelvaris-bench COMMAND ...\n");
    for (const Command& c : Commands) std::fprintf(stderr, "  %s\n", c.usage);
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    // A missing command name goes to the usage listing.
    if (argc < 2) return Usage();
    for (const Command& c : Commands) {
        if (std::strcmp(argv[1], c.name) != 0) continue;
        try {
            // Args spans only the words after the command: "perft 8 5" passes "8" and "5". A
            // std::exception from the handler is printed and gives exit code 1.
            return c.run(Args(argv + 2, argv + argc));
        } catch (const std::exception& e) {
            std::fprintf(stderr, "error: %s\n", e.what());
            return 1;
        }
    }
    // An unknown command name also prints the usage listing.
    return Usage();
}
