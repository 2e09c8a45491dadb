// The sub-commands of kelvaris-bench; each lives in its own file.
#pragma once

#include <string>
#include <vector>

using Args = std::vector<std::string>;

int RunPerft(const Args& args);
int RunSearch(const Args& args);
int RunMatch(const Args& args);
int RunPlay(const Args& args);
int RunEval(const Args& args);
int RunSolve(const Args& args);
int RunEvalError(const Args& args);
int RunEvalStages(const Args& args);
int RunDepthTime(const Args& args);
int RunBook(const Args& args);
int RunSignature(const Args& args);
