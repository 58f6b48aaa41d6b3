#pragma once
// A reference to a window and its web view, valid on any thread. Requests made
// through it run on the main loop (see shell.h).
#include <memory>
#include <string>

namespace penrill::shell {

struct WindowState;  // owned by the platform backend

/// A counted handle to one window and its web view; empty when default-made.
class WindowHandle {
public:
    WindowHandle() = default;
    explicit WindowHandle(std::shared_ptr<WindowState> state) : state_(std::move(state)) {}

    explicit operator bool() const { return static_cast<bool>(state_); }
    WindowState* state() const { return state_.get(); }
    const std::shared_ptr<WindowState>& shared() const { return state_; }

private:
    std::shared_ptr<WindowState> state_;
};

}  // namespace penrill::shell
