// The view's budget for its downloads: the oldest holder always has room
// to grow to what one may hold, the others share the rest, and those that
// found no room ask again once some is given back.

#include "DownloadBudget.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

TEST(DownloadBudgetTest, TheOldestMayAlwaysGrowToOneAndTheOthersShareTheRest) {
  // 100 in all, 40 for one: the others hold 60 at most together.
  DownloadBudget budget(100, 40);
  std::map<char, quint64> holders;
  std::map<char, int> asked;  // how often each was called to ask again
  const struct Step {
    const char* what;
    char holder;
    int bytes;  // -1: it leaves
    bool taken;
  } steps[] = {
      {"the first holder", 'a', 10, true},
      {"a second, within the others' share", 'b', 40, true},
      {"a third, filling the others' share", 'c', 20, true},
      {"a fourth, past the others' share, waits", 'd', 1, false},
      {"the first grows to one, the budget full", 'a', 30, true},
      {"the first past one", 'a', 1, false},
      {"another past the others' share", 'c', 1, false},
      {"the first leaves: the second is first", 'a', -1, true},
      {"a waiting one, in the others' share again", 'c', 1, true},
      {"the one that waited longest", 'd', 1, true},
      {"the second leaves", 'b', -1, true},
      {"the new first grows to one", 'c', 19, true},
      {"one holder may not pass one", 'd', 40, false},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    if (step.bytes < 0) {
      budget.leave(holders[step.holder]);
      continue;
    }
    const char name = step.holder;
    EXPECT_EQ(budget.take(&holders[name], step.bytes, [&asked, name]() { ++asked[name]; }), step.taken);
    EXPECT_LE(budget.held(), budget.whole());
  }
  // Those that waited were asked again once each time some was given back.
  EXPECT_EQ(asked['a'], 0) << "the first, waiting, left";
  EXPECT_EQ(asked['c'], 1);
  EXPECT_EQ(asked['d'], 1);
  EXPECT_EQ(budget.held(), 40 + 1);
  budget.leave(holders['c']);
  budget.leave(holders['d']);
  EXPECT_EQ(budget.held(), 0);
  EXPECT_EQ(asked['d'], 2) << "d waited again (past one) and was asked when c left";
}

}  // namespace
