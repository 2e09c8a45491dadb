// Texts of the search status panels and the search-status tick, from the
// localised captions (UTF-8) and the engine's report texts.
#pragma once

#include <cstdint>
#include <string>

namespace kelvaris {

// Score, best line and depth: " " + caption + " " + text.
std::string PanelText(const std::string& caption, const std::string& text);

// Nodes, move in progress and nodes per second join caption and text with
// one colon, whether or not the caption already ends in one
// (" Nodes :" + "12" gives " Nodes : 12", " Nodes" gives " Nodes : 12").
std::string ColonText(const std::string& caption, const std::string& text);

// The node count of the last half second: the growth since the last tick,
// or the whole count when a new search has restarted it.
int64_t NodesSinceLastTick(int64_t nodeCount, int64_t lastNodeCount);
// Nodes per second shown for a 500 ms status tick.
int64_t NodesPerSecond(int64_t nodeCount, int64_t lastNodeCount);
// The rate of a whole search, for one that ended before any status tick
// showed one: its nodes over its time, rounded down; the empty text when
// it took no measurable time.
std::string SearchRateText(int64_t nodes, int64_t elapsedNs);

// Interval of the search-status timer and the search time after which the
// force button shows.
inline constexpr int SearchStatusMs = 500;
inline constexpr int ForceButtonDelayMs = 1000;
bool ShowForceButton(bool searching, int64_t now, int64_t searchStart);

} // namespace kelvaris
