/*
 * Holds the global search counters and zeroes them, when KELVARIS_SEARCH_STATS is defined.
 */
#include "SearchStats.h"

#ifdef KELVARIS_SEARCH_STATS
#include <cstring>

namespace kelvaris::stats {

TSearchStats Stats;

void ClearStats() { std::memset(&Stats, 0, sizeof Stats); }

} // namespace kelvaris::stats
#endif
