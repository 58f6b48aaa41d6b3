/*
 * Tells the main thread from the others, hands work to it, starts worker threads, sleeps for a
 * full duration and ends the process on a fatal error. The main thread's id is recorded by
 * mark_main_thread, and post_to_main compares against it to choose between running work at once
 * and handing it to GLib's default context. Work that passes through a GLib or pthread C callback
 * travels as a heap-allocated std::function, which the entry function takes over and deletes.
 */
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <future>
#include <pthread.h>
#include <thread>
#include <time.h>

#include "platform/gtk/gtk_app.h"

namespace penrill::shell {

namespace {
std::thread::id g_main_thread;

gboolean run_posted(gpointer data) {
    std::unique_ptr<std::function<void()>> work(static_cast<std::function<void()>*>(data));
    (*work)();
    return G_SOURCE_REMOVE;
}
}  // namespace

void mark_main_thread() { g_main_thread = std::this_thread::get_id(); }

bool on_main_thread() { return std::this_thread::get_id() == g_main_thread; }

void post_to_main(std::function<void()> work) {
    // On the main thread the work is finished when this returns; callers on other threads must not
    // rely on it having run yet.
    if (on_main_thread()) {
        work();
        return;
    }
    g_main_context_invoke_full(nullptr, G_PRIORITY_DEFAULT, run_posted, new std::function<void()>(std::move(work)),
                               nullptr);
}

[[noreturn]] void fatal(std::string_view message) {
    std::fprintf(stderr, "%.*s\n", static_cast<int>(message.size()), message.data());
    std::fflush(stderr);
    std::abort();
}

bool spawn_detached_thread(std::function<void()> body, std::string* error) {
    try {
        std::thread(std::move(body)).detach();
        return true;
    } catch (const std::system_error& e) {
        if (error) *error = e.what();
        return false;
    }
}

namespace {
void* thread_entry(void* data) {
    std::unique_ptr<std::function<void()>> body(static_cast<std::function<void()>*>(data));
    (*body)();
    return nullptr;
}
}  // namespace

bool run_on_thread_and_join(std::size_t stack_bytes, std::function<void()> body, std::string* error,
                            bool* create_failed) {
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, stack_bytes);
    auto* boxed = new std::function<void()>(std::move(body));
    pthread_t thread;
    int rc = pthread_create(&thread, &attr, thread_entry, boxed);
    pthread_attr_destroy(&attr);
    // No thread took over the boxed body, so it is freed here. The flag tells the two failures
    // apart: true means the body never ran, false that a started thread could not be joined.
    if (rc != 0) {
        delete boxed;
        if (error) *error = std::string(std::strerror(rc)) + " (os error " + std::to_string(rc) + ")";
        if (create_failed) *create_failed = true;
        return false;
    }
    rc = pthread_join(thread, nullptr);
    if (rc != 0) {
        if (error) *error = std::string(std::strerror(rc)) + " (os error " + std::to_string(rc) + ")";
        if (create_failed) *create_failed = false;
        return false;
    }
    return true;
}

void sleep_full(std::chrono::nanoseconds duration) {
    // A duration of 1.5 s becomes 1 second and 500,000,000 nanoseconds. A signal ends nanosleep
    // early with EINTR and leaves the remainder in left, so the loop sleeps on instead of starting
    // over.
    auto secs = std::chrono::duration_cast<std::chrono::seconds>(duration);
    timespec left{static_cast<time_t>(secs.count()), static_cast<long>((duration - secs).count())};
    while (nanosleep(&left, &left) != 0) {
        if (errno != EINTR) fatal(std::string("sleep failed: ") + std::strerror(errno));
    }
}

}  // namespace penrill::shell
