#include "MorvikEngine.h"

namespace kelvaris {

// The written-out code of the Morvik set is compiled here once.
template class TNamed8x8Engine<TMorvikTraits>;

} // namespace kelvaris
