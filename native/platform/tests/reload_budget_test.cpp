#include "platform/reload_budget.h"

#include <gtest/gtest.h>

namespace penrill::shell {
namespace {

using std::chrono::seconds;

TEST(ReloadBudget, AdmitsThreeReloadsInAnyMinute) {
    const auto t0 = ReloadBudget::Clock::time_point{} + std::chrono::hours(1);
    struct Step {
        int at_seconds;
        bool admitted;
    };
    // A page that crashes at once reloads three times, then waits for the user;
    // crashes spread over time keep reloading.
    const Step steps[] = {
        {0, true}, {1, true}, {2, true}, {3, false}, {59, false},
        {60, true},   // the first reload left the window
        {61, true},   // and the second
        {61, false},  // 2, 60 and 61 are still within the minute
        {200, true},  {300, true}, {400, true}, {500, true},
    };
    ReloadBudget budget;
    for (const Step& step : steps) {
        EXPECT_EQ(budget.try_spend(t0 + seconds(step.at_seconds)), step.admitted) << step.at_seconds;
    }
}

}  // namespace
}  // namespace penrill::shell
