#include "BookSearcher.h"

namespace kelvaris {

std::unique_ptr<TBookSearcher> MakeEngineSearcher(TOthelloEngine* /*engine*/)
{
    // The engine has no fixed-settings search yet; learning needs a searcher
    // set with TBook::SetSearcher until it has.
    return nullptr;
}

} // namespace kelvaris
