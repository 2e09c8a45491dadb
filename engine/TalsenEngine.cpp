#include "TalsenEngine.h"

namespace kelvaris {

// The written-out code of the Talsen set is compiled here once.
template class TNamed8x8Engine<TTalsenTraits>;

} // namespace kelvaris
