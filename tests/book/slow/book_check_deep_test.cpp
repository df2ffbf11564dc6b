// The built-in book against the program's own search at depth 6 (about a minute and a
// half on one core).
#include "book_check_util.h"

namespace tolvak {
namespace {

TEST(BuiltInBookCheck, NoMoveHalfAPawnWorseThanTheBestAtDepth6) { CheckBookAtDepth(6); }

}  // namespace
}  // namespace tolvak
