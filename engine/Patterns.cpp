#include "Patterns.h"

namespace kelvaris {

TEvaluation::~TEvaluation() = default;

} // namespace kelvaris
