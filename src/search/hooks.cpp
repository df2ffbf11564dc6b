#include "search/hooks.h"

namespace tolvak {

SearchHooks search_hooks;

}  // namespace tolvak
