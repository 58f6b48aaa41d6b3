#pragma once
// A value or the error text of a native command. Errors cross the page bridge
// as values, never as exceptions.
#include <string>
#include <utility>
#include <variant>

namespace penrill {

/// The error of a native command: one plain text that the page shows as is.
struct CommandError {
    std::string text;
};

/// Either a value or a CommandError.
template <class T>
class Result {
public:
    Result(T value) : v_(std::move(value)) {}
    Result(CommandError error) : v_(std::move(error)) {}

    bool ok() const { return v_.index() == 0; }
    explicit operator bool() const { return ok(); }
    T& value() { return std::get<0>(v_); }
    const T& value() const { return std::get<0>(v_); }
    const CommandError& error() const { return std::get<1>(v_); }

private:
    std::variant<T, CommandError> v_;
};

}  // namespace penrill
