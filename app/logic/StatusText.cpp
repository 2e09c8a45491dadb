/*
 * Formats the status panel texts and derives node rates, per tick and per whole search;
 * NodesPerSecond scales NodesSinceLastTick by the ticks in a second.
 */
#include "StatusText.h"

namespace kelvaris {

std::string PanelText(const std::string& caption, const std::string& text) { return " " + caption + " " + text; }

std::string ColonText(const std::string& caption, const std::string& text)
{
    std::string c = caption;
    while (!c.empty() && c.back() == ' ') c.pop_back();
    if (!c.empty() && c.back() == ':') c.pop_back();
    while (!c.empty() && c.back() == ' ') c.pop_back();
    return c + " : " + text;
}

int64_t NodesSinceLastTick(int64_t nodeCount, int64_t lastNodeCount)
{
    const int64_t d = nodeCount - lastNodeCount;
    return d < 0 ? nodeCount : d;
}

int64_t NodesPerSecond(int64_t nodeCount, int64_t lastNodeCount)
{
    // 1000 / 500 gives 2 ticks a second: 300 nodes since the last tick show as 600.
    return NodesSinceLastTick(nodeCount, lastNodeCount) * (1000 / SearchStatusMs);
}

std::string SearchRateText(int64_t nodes, int64_t elapsedNs)
{
    if (elapsedNs <= 0 || nodes < 0) return {};
    // In long double: nodes times 10^9 leaves 64 bits after 9 G nodes.
    const long double rate = static_cast<long double>(nodes) * 1e9L / static_cast<long double>(elapsedNs);
    return std::to_string(static_cast<int64_t>(rate));
}

bool ShowForceButton(bool searching, int64_t now, int64_t searchStart)
{
    return searching && now - searchStart >= ForceButtonDelayMs;
}

} // namespace kelvaris
