// The built-in book against the program's own search, at a depth that fits a normal
// test run (a deeper check runs among the slow tests).
#include "book_check_util.h"

namespace tolvak {
namespace {

TEST(BuiltInBookCheck, NoMoveHalfAPawnWorseThanTheBestAtDepth4) { CheckBookAtDepth(4); }

}  // namespace
}  // namespace tolvak
