/*
 * Checks the channel that carries the outcome of a print from a sender to a waiting receiver. A
 * wait can end with the first report, with the sender's destruction or at the deadline; the last
 * two give no value.
 */
#include "platform/print_reply.h"

#include <gtest/gtest.h>

#include <thread>

namespace penrill::shell {
namespace {

using namespace std::chrono_literals;

TEST(PrintReplyChannel, DeliversTheFirstReportOnly) {
    auto [sender, receiver] = print_reply_channel();
    send_print_reply(sender, CommandError{"That printer is not available."});
    send_print_reply(sender, true);
    auto report = recv_with_deadline(receiver, monotonic_now() + 1s);
    ASSERT_TRUE(report.has_value());
    ASSERT_FALSE(report->ok());
    EXPECT_EQ(report->error().text, "That printer is not available.");
}

TEST(PrintReplyChannel, DroppedSenderEndsTheWaitAtOnce) {
    auto [sender, receiver] = print_reply_channel();
    // The closure owns the sender and reports nothing, so the sender goes away with it after about
    // 20 ms.
    std::thread dropper([s = std::move(sender)]() mutable { std::this_thread::sleep_for(20ms); });
    const auto start = monotonic_now();
    EXPECT_FALSE(recv_with_deadline(receiver, start + 5s).has_value());
    // Staying below the five-second deadline shows that the drop ended the wait.
    EXPECT_LT(monotonic_now() - start, 4s);
    dropper.join();
}

TEST(PrintReplyChannel, DeadlinePassesWithoutAReport) {
    auto [sender, receiver] = print_reply_channel();
    EXPECT_FALSE(recv_with_deadline(receiver, monotonic_now() + 30ms).has_value());
    send_print_reply(sender, true);  // nobody waits any more: discarded without blocking
}

}  // namespace
}  // namespace penrill::shell
