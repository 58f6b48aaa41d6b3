/* Types a text into the focused X window as a typist would: one key every
 * 1/PACE seconds on a fixed schedule, sent with XTEST and never waiting for the
 * window to take them. Prints, for each key, the wall-clock time (CLOCK_REALTIME,
 * milliseconds since the epoch, the clock the page's timeOrigin counts from) at
 * which its release was sent to the server.
 * Only lower-case letters and spaces are typed.
 * Usage: key_burst TEXT KEYS-PER-SECOND */
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

static double now_ms(clockid_t clock) {
    struct timespec ts;
    clock_gettime(clock, &ts);
    return (double)ts.tv_sec * 1000.0 + (double)ts.tv_nsec / 1e6;
}

static void sleep_until(double monotonic_ms) {
    struct timespec ts;
    ts.tv_sec = (time_t)(monotonic_ms / 1000.0);
    ts.tv_nsec = (long)((monotonic_ms - (double)ts.tv_sec * 1000.0) * 1e6);
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, NULL) != 0) {
    }
}

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: key_burst TEXT KEYS-PER-SECOND\n");
        return 2;
    }
    const char* text = argv[1];
    double pace = atof(argv[2]);
    if (pace <= 0) {
        fprintf(stderr, "key_burst: the pace must be above zero\n");
        return 2;
    }
    Display* display = XOpenDisplay(NULL);
    if (!display) {
        fprintf(stderr, "key_burst: cannot open the display\n");
        return 1;
    }
    int event, error, major, minor;
    if (!XTestQueryExtension(display, &event, &error, &major, &minor)) {
        fprintf(stderr, "key_burst: the server has no XTEST\n");
        return 1;
    }
    size_t count = strlen(text);
    KeyCode* codes = calloc(count, sizeof *codes);
    for (size_t i = 0; i < count; ++i) {
        char c = text[i];
        KeySym sym = c == ' ' ? XK_space : (c >= 'a' && c <= 'z') ? (KeySym)(XK_a + (c - 'a')) : NoSymbol;
        codes[i] = sym == NoSymbol ? 0 : XKeysymToKeycode(display, sym);
        if (!codes[i]) {
            fprintf(stderr, "key_burst: cannot type %c\n", c);
            return 2;
        }
    }
    double interval = 1000.0 / pace;
    double start = now_ms(CLOCK_MONOTONIC);
    for (size_t i = 0; i < count; ++i) {
        sleep_until(start + interval * (double)i);
        XTestFakeKeyEvent(display, codes[i], True, CurrentTime);
        XTestFakeKeyEvent(display, codes[i], False, CurrentTime);
        XFlush(display);
        printf("%.3f\n", now_ms(CLOCK_REALTIME));
    }
    XSync(display, False);
    free(codes);
    XCloseDisplay(display);
    return 0;
}
