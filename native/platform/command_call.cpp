// Reading a page call's arguments and answering its promise, in the shell's words.
#include "platform/command_call.h"
#include "platform/utf8.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace penrill::shell {

namespace {

std::string args_prefix(std::string_view command, std::string_view key) {
    std::string text = "invalid args `";
    text.append(key);
    text += "` for command `";
    text.append(command);
    text += "`: ";
    return text;
}

CommandError missing_key(std::string_view command, std::string_view key) {
    std::string text = args_prefix(command, key);
    text += "command ";
    text.append(command);
    text += " missing required key ";
    text.append(key);
    return {std::move(text)};
}

CommandError bytes_payload(std::string_view command, std::string_view key) {
    std::string text = args_prefix(command, key);
    text += "command ";
    text.append(command);
    text += " expected a value for key ";
    text.append(key);
    text += " but the IPC call used a bytes payload";
    return {std::move(text)};
}

// Shortest text that reads back as the same double, always with a decimal
// point so that 2.0 is not mistaken for an integer.
std::string float_text(double value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
    char buffer[64];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    std::string text(buffer, ec == std::errc() ? end : buffer);
    if (text.find_first_of(".eE") == std::string::npos) text += ".0";
    return text;
}

std::string found_type(const Json& value) {
    switch (value.type()) {
    case Json::value_t::null:
    case Json::value_t::discarded:
        return "null";
    case Json::value_t::boolean:
        return value.get<bool>() ? "boolean `true`" : "boolean `false`";
    case Json::value_t::number_integer:
        return "integer `" + std::to_string(value.get<std::int64_t>()) + "`";
    case Json::value_t::number_unsigned:
        return "integer `" + std::to_string(value.get<std::uint64_t>()) + "`";
    case Json::value_t::number_float:
        return "floating point `" + float_text(value.get<double>()) + "`";
    case Json::value_t::array:
        return "sequence";
    case Json::value_t::object:
        return "map";
    case Json::value_t::binary:
        return "byte array";
    case Json::value_t::string:
        return "string";
    }
    return "null";
}

// The member `key` of the call's arguments, or why it is not there.
Result<const Json*> find_member(std::string_view command, std::string_view key, const CommandCall& call) {
    if (const auto* raw = std::get_if<RawBody>(&call.args)) {
        (void)raw;
        return bytes_payload(command, key);
    }
    const Json& args = std::get<Json>(call.args);
    if (!args.is_object()) return missing_key(command, key);
    auto it = args.find(key);
    if (it == args.end()) return missing_key(command, key);
    return &*it;
}

}  // namespace

Reply::Reply(std::string command, Deliver deliver) : command_(std::move(command)), deliver_(std::move(deliver)) {}

Reply& Reply::operator=(Reply&& other) noexcept {
    if (this != &other) {
        // Replacing a pending reply must not leave its call hanging.
        if (deliver_) settle(false, json_escape_string("Command " + command_ + " not found"));
        command_ = std::move(other.command_);
        deliver_ = std::move(other.deliver_);
        other.deliver_ = nullptr;
    }
    return *this;
}

Reply::~Reply() {
    if (deliver_) settle(false, json_escape_string("Command " + command_ + " not found"));
}

void Reply::settle(bool ok, std::string json_text) {
    if (!deliver_) return;
    // Clear first so that a deliver function that throws or re-enters cannot answer twice.
    Deliver deliver = std::move(deliver_);
    deliver_ = nullptr;
    deliver(ok, std::move(json_text));
}

Result<std::string> take_string_arg(std::string_view command, std::string_view key, const CommandCall& call) {
    auto member = find_member(command, key, call);
    if (!member) return member.error();
    const Json& value = *member.value();
    if (!value.is_string()) {
        return CommandError{args_prefix(command, key) + "invalid type: " + found_type(value) + ", expected a string"};
    }
    return value.get<std::string>();
}

Result<Json> take_arg_value(const CommandCall& call, std::string_view key) {
    auto member = find_member(call.name, key, call);
    if (!member) return member.error();
    return *member.value();
}

void resolve_invoke(Reply& reply, Result<std::string> answer) {
    if (answer) {
        reply.settle(true, std::move(answer.value()));
    } else {
        reply.settle(false, json_escape_string(answer.error().text));
    }
}

std::string json_escape_string(std::string_view text) {
    // Documents of megabytes pass here on the main thread: copy runs of plain
    // bytes at once, and leave anything that is not UTF-8 to the library,
    // which turns it into U+FFFD so that the page always gets valid JSON.
    if (!is_valid_utf8(text)) return Json(std::string(text)).dump(-1, ' ', false, Json::error_handler_t::replace);
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size() + text.size() / 16 + 2);
    out += '"';
    std::size_t run = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c != '"' && c != '\\') continue;
        out.append(text, run, i - run);
        run = i + 1;
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        default:
            out += "\\u00";
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
        }
    }
    out.append(text, run, std::string_view::npos);
    out += '"';
    return out;
}

std::string json_string_array(const std::vector<std::string>& items) {
    std::string out = "[";
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i) out += ',';
        out += json_escape_string(items[i]);
    }
    out += ']';
    return out;
}

}  // namespace penrill::shell
