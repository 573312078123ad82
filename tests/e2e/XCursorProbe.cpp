// Prints the cursor the X server shows now on $DISPLAY, as the XFIXES extension hands it
// out: a line "width height hotX hotY", then one line per row of 0xAARRGGBB words
// (premultiplied, as the server keeps them) in hexadecimal. Exit status 1 when the display
// or the extension cannot be reached.

#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

#include <cstdio>

int main() {
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "x_cursor_probe: no display\n");
        return 1;
    }
    int eventBase = 0;
    int errorBase = 0;
    XFixesCursorImage* image = nullptr;
    if (XFixesQueryExtension(display, &eventBase, &errorBase)) image = XFixesGetCursorImage(display);
    if (!image) {
        std::fprintf(stderr, "x_cursor_probe: no cursor image\n");
        XCloseDisplay(display);
        return 1;
    }
    std::printf("%d %d %d %d\n", image->width, image->height, image->xhot, image->yhot);
    for (int y = 0; y < image->height; ++y) {
        for (int x = 0; x < image->width; ++x)
            std::printf("%s%08lx", x ? " " : "", image->pixels[y * image->width + x] & 0xFFFFFFFFul);
        std::printf("\n");
    }
    XFree(image);
    XCloseDisplay(display);
    return 0;
}
