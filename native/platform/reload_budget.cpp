/*
 * Keeps spent times oldest first, so expired ones leave from the front; refusals record nothing.
 */
#include "platform/reload_budget.h"

namespace penrill::shell {

bool ReloadBudget::try_spend(Clock::time_point now) {
    while (!spent_.empty() && now - spent_.front() >= window_) spent_.pop_front();
    if (spent_.size() >= limit_) return false;
    spent_.push_back(now);
    return true;
}

}  // namespace penrill::shell
