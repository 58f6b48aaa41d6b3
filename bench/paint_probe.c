/* Watches an X window until it shows more than a flat background (more than
 * eight distinct colours) and prints the CLOCK_MONOTONIC time of the capture
 * that saw it, in nanoseconds. A capture here takes milliseconds; taking and
 * decoding a screenshot file takes hundreds, which would be counted as start-up.
 * Only the part below SKIP percent of the height is looked at, so a native menu
 * or tool bar drawn at once does not count as the content.
 * Usage: paint_probe WINDOW-ID SKIP TIMEOUT-MS; exits 1 on timeout. */
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

static int ignore_errors(Display* display, XErrorEvent* event) {
    (void)display;
    (void)event;
    return 0;
}

static long long now_ns(void) {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (long long)ts.tv_sec * 1000000000LL + ts.tv_nsec;
}

static int colours_over_eight(XImage* image) {
    unsigned long seen[9];
    int count = 0;
    for (int y = 0; y < image->height; ++y)
        for (int x = 0; x < image->width; ++x) {
            unsigned long pixel = XGetPixel(image, x, y) & 0xffffff;
            int known = 0;
            for (int i = 0; i < count && !known; ++i) known = seen[i] == pixel;
            if (known) continue;
            seen[count++] = pixel;
            if (count > 8) return 1;
        }
    return 0;
}

int main(int argc, char** argv) {
    if (argc != 4) return 2;
    Window window = (Window)strtoul(argv[1], NULL, 0);
    int skip = atoi(argv[2]);
    long long deadline = now_ns() + atoll(argv[3]) * 1000000LL;
    Display* display = XOpenDisplay(NULL);
    if (!display) return 2;
    XSetErrorHandler(ignore_errors);
    const struct timespec pause = {0, 2000000};
    while (now_ns() < deadline) {
        long long taken = now_ns();
        XWindowAttributes attributes;
        if (XGetWindowAttributes(display, window, &attributes)) {
            int top = attributes.height * skip / 100;
            XImage* image = XGetImage(display, window, 0, top, attributes.width, attributes.height - top, AllPlanes,
                                      ZPixmap);
            if (image) {
                int painted = colours_over_eight(image);
                XDestroyImage(image);
                if (painted) {
                    printf("%lld\n", taken);
                    return 0;
                }
            }
        }
        nanosleep(&pause, NULL);
    }
    return 1;
}
