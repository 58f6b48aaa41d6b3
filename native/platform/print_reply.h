#pragma once
// The one-shot report from the main thread's print work back to the command
// that waits for it, and the clock its deadline is read from.
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/result.h"

namespace penrill::shell {

using MonotonicTime = std::chrono::steady_clock::time_point;

/// The platform's monotonic clock.
inline MonotonicTime monotonic_now() { return std::chrono::steady_clock::now(); }

/// The report: success, or an error text.
using PrintReport = Result<bool>;

namespace detail {
struct PrintReplyState {
    std::mutex mutex;
    std::condition_variable changed;
    std::optional<PrintReport> report;
    bool closed = false;
};
}  // namespace detail

/// The sending end. Sends at most once and never blocks; dropping it unsent closes the channel.
class PrintReplySender {
public:
    explicit PrintReplySender(std::shared_ptr<detail::PrintReplyState> state) : state_(std::move(state)) {}
    PrintReplySender(PrintReplySender&&) noexcept = default;
    PrintReplySender& operator=(PrintReplySender&&) = delete;
    PrintReplySender(const PrintReplySender&) = delete;
    ~PrintReplySender() { close(); }

    friend void send_print_reply(PrintReplySender& sender, PrintReport report);

private:
    void close() {
        if (!state_) return;
        {
            std::lock_guard lock(state_->mutex);
            state_->closed = true;
        }
        state_->changed.notify_all();
        state_.reset();
    }
    std::shared_ptr<detail::PrintReplyState> state_;
};

/// The receiving end.
class PrintReplyReceiver {
public:
    explicit PrintReplyReceiver(std::shared_ptr<detail::PrintReplyState> state) : state_(std::move(state)) {}

    friend std::optional<PrintReport> recv_with_deadline(PrintReplyReceiver& receiver, MonotonicTime deadline);

private:
    std::shared_ptr<detail::PrintReplyState> state_;
};

/// A new channel: the sender goes with the main-thread work, the receiver stays with the command.
inline std::pair<PrintReplySender, PrintReplyReceiver> print_reply_channel() {
    auto state = std::make_shared<detail::PrintReplyState>();
    return {PrintReplySender(state), PrintReplyReceiver(state)};
}

/// Hands over the one report; later sends, and sends nobody waits for, are discarded.
inline void send_print_reply(PrintReplySender& sender, PrintReport report) {
    if (!sender.state_) return;
    {
        std::lock_guard lock(sender.state_->mutex);
        if (!sender.state_->report) sender.state_->report = std::move(report);
    }
    sender.close();
}

/// The report, or nothing when the deadline passes or the sender was dropped unsent.
inline std::optional<PrintReport> recv_with_deadline(PrintReplyReceiver& receiver, MonotonicTime deadline) {
    auto& state = *receiver.state_;
    std::unique_lock lock(state.mutex);
    state.changed.wait_until(lock, deadline, [&] { return state.report.has_value() || state.closed; });
    return std::move(state.report);
}

}  // namespace penrill::shell
