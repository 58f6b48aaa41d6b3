#pragma once
// How often a crashed page may reload on its own before the user decides.
#include <chrono>
#include <cstddef>
#include <deque>

namespace penrill::shell {

/// Admits at most `limit` reloads within any `window` of time.
class ReloadBudget {
public:
    using Clock = std::chrono::steady_clock;

    explicit ReloadBudget(std::size_t limit = 3, Clock::duration window = std::chrono::minutes(1))
        : limit_(limit), window_(window) {}

    /// Spends one reload at `now` and says true, or says false when `limit`
    /// reloads already happened within the `window` before `now`.
    bool try_spend(Clock::time_point now);

private:
    std::size_t limit_;
    Clock::duration window_;
    std::deque<Clock::time_point> spent_;
};

}  // namespace penrill::shell
