// Writes what the X server on $DISPLAY shows now, its whole root window, to the PNG file
// named by the one argument: 8-bit RGB rows, compressed for speed rather than size, since
// the tests take a shot every time they look and read each back once or twice. Exit
// status 1 when the display cannot be read, 2 when the file cannot be written.

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <png.h>

#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

// The place of a mask's lowest bit and the mask shifted down to it.
struct Channel {
    int shift = 0;
    unsigned long mask = 0;
};

Channel ChannelOf(unsigned long mask) {
    Channel c;
    while (mask && !(mask & 1)) {
        mask >>= 1;
        ++c.shift;
    }
    c.mask = mask;
    return c;
}

uint8_t Scaled(unsigned long pixel, const Channel& c) {
    if (!c.mask) return 0;
    return uint8_t(((pixel >> c.shift) & c.mask) * 255 / c.mask);
}

// The image's pixels as RGB rows.
std::vector<png_byte> RgbOf(XImage* image) {
    const Channel red = ChannelOf(image->red_mask);
    const Channel green = ChannelOf(image->green_mask);
    const Channel blue = ChannelOf(image->blue_mask);
    std::vector<png_byte> rgb(size_t(image->width) * size_t(image->height) * 3);
    png_byte* out = rgb.data();
    const bool words = image->bits_per_pixel == 32 && image->byte_order == LSBFirst;
    for (int y = 0; y < image->height; ++y) {
        const auto* row = reinterpret_cast<const uint8_t*>(image->data) + size_t(y) * size_t(image->bytes_per_line);
        for (int x = 0; x < image->width; ++x) {
            const unsigned long pixel = words ? static_cast<unsigned long>(row[4 * x]) |
                                                    static_cast<unsigned long>(row[4 * x + 1]) << 8 |
                                                    static_cast<unsigned long>(row[4 * x + 2]) << 16 |
                                                    static_cast<unsigned long>(row[4 * x + 3]) << 24
                                              : XGetPixel(image, x, y);
            *out++ = Scaled(pixel, red);
            *out++ = Scaled(pixel, green);
            *out++ = Scaled(pixel, blue);
        }
    }
    return rgb;
}

bool WritePng(const char* path, int width, int height, std::vector<png_byte>& rgb) {
    FILE* file = std::fopen(path, "wb");
    if (!file) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    std::vector<png_bytep> rows(static_cast<size_t>(height));
    for (int y = 0; y < height; ++y) rows[size_t(y)] = rgb.data() + size_t(y) * size_t(width) * 3;
    bool written = false;
    // libpng reports errors by a long jump back here; nothing is resized past this point.
    if (info && setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, file);
        png_set_compression_level(png, 1);
        png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
        png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
        png_write_info(png, info);
        png_write_image(png, rows.data());
        png_write_end(png, nullptr);
        written = true;
    }
    png_destroy_write_struct(png ? &png : nullptr, info ? &info : nullptr);
    return std::fclose(file) == 0 && written;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: x_screenshot file.png\n");
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "x_screenshot: no display\n");
        return 1;
    }
    const Window root = DefaultRootWindow(display);
    XWindowAttributes attributes;
    XImage* image = nullptr;
    if (XGetWindowAttributes(display, root, &attributes))
        image = XGetImage(display, root, 0, 0, unsigned(attributes.width), unsigned(attributes.height), AllPlanes,
                          ZPixmap);
    if (!image) {
        std::fprintf(stderr, "x_screenshot: the screen could not be read\n");
        XCloseDisplay(display);
        return 1;
    }
    std::vector<png_byte> rgb = RgbOf(image);
    const int width = image->width;
    const int height = image->height;
    XDestroyImage(image);
    XCloseDisplay(display);
    if (!WritePng(argv[1], width, height, rgb)) {
        std::fprintf(stderr, "x_screenshot: %s could not be written\n", argv[1]);
        return 2;
    }
    return 0;
}
