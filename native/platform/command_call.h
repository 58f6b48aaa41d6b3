#pragma once
// One named call from the page, as the shell hands it to the command handler.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/result.h"
#include "platform/window_handle.h"

namespace penrill::shell {

using Json = nlohmann::json;

/// The page's pending promise. Answered at most once; a reply dropped without
/// an answer rejects the call as an unknown command, so no call is left hanging.
class Reply {
public:
    /// `deliver(ok, json_text)` settles the page's promise.
    using Deliver = std::function<void(bool ok, std::string json_text)>;

    Reply() = default;
    Reply(std::string command, Deliver deliver);
    Reply(Reply&&) noexcept = default;
    Reply& operator=(Reply&&) noexcept;
    Reply(const Reply&) = delete;
    Reply& operator=(const Reply&) = delete;
    ~Reply();

    bool answered() const { return !deliver_; }
    void settle(bool ok, std::string json_text);

private:
    std::string command_;
    Deliver deliver_;
};

/// Raw bytes the page may send instead of JSON arguments.
using RawBody = std::vector<std::uint8_t>;

/// The record of one page call.
struct CommandCall {
    std::string name;
    std::variant<Json, RawBody> args = Json::object();
    WindowHandle webview;  // the calling web view and its window
    Reply reply;
};

/// The text of an argument, or the shell's words for why it cannot be read.
Result<std::string> take_string_arg(std::string_view command, std::string_view key, const CommandCall& call);

/// The JSON value of an argument, with the same failures for a missing member.
Result<Json> take_arg_value(const CommandCall& call, std::string_view key);

/// Answers the page's call: success carries a JSON text, failure a JSON value
/// that the page's promise rejects with unchanged.
void resolve_invoke(Reply& reply, Result<std::string> answer);

/// Writes `text` as a JSON string literal.
std::string json_escape_string(std::string_view text);

/// Writes a list of texts as a JSON array of string literals.
std::string json_string_array(const std::vector<std::string>& items);

}  // namespace penrill::shell
