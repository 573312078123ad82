/*
 * Runs poppler's command-line tools as child processes and turns what they write into a PdfPage
 * that tests can measure. ReadPdfPage first captures pdfinfo's text for the size in points, then
 * has pdftoppm draw page one and unpacks that pixmap. InkOf and InkNear work on the filled page
 * afterwards, so they need a successful read first.
 */
#include "tests/support/PdfPage.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>

#include "tests/support/PeerProcess.h"

namespace {

// The tool's standard output goes to the output file. Wait gives -1 on timeout and 128 for a child
// ended by a signal, so the test against 0 covers those as well as a failing exit. After a
// timeout, the destructor of `tool` ends the child.
bool RunTool(const std::vector<std::string>& args, const std::string& output, std::string& error) {
    PeerProcess tool;
    if (!tool.Start(args, output)) {
        error = args[0] + " cannot run";
        return false;
    }
    if (tool.Wait(nullptr, 60000) != 0) {
        error = args[0] + " failed";
        return false;
    }
    return true;
}

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// "Page size:      841.89 x 1190.55 pts (A3)"
bool ParsePageSize(const std::string& info, PdfPage& page) {
    std::istringstream lines(info);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind("Page size:", 0) != 0) continue;
        return std::sscanf(line.c_str(), "Page size: %lf x %lf", &page.widthPoints, &page.heightPoints) == 2;
    }
    return false;
}

// A binary portable pixmap ("P6", maximum 255).
bool ParsePixmap(const std::string& bytes, PdfPage& page) {
    std::istringstream in(bytes);
    std::string magic;
    int32_t maximum = 0;
    in >> magic >> page.width >> page.height >> maximum;
    if (magic != "P6" || maximum != 255 || page.width <= 0 || page.height <= 0) return false;
    // Exactly one whitespace byte parts the maximum from the pixels. Skipping more could swallow
    // pixel bytes that happen to equal a space or newline.
    in.get();
    const size_t start = size_t(in.tellg());
    const size_t count = size_t(page.width) * size_t(page.height);
    // Each pixel takes three bytes, so a 2 x 1 pixmap needs 6 behind its header; this check keeps
    // the loop below inside the buffer.
    if (bytes.size() < start + 3 * count) return false;
    page.pixels.resize(count);
    for (size_t i = 0; i < count; ++i) {
        const auto* rgb = reinterpret_cast<const uint8_t*>(bytes.data() + start + 3 * i);
        page.pixels[i] = uint32_t(rgb[0]) << 16 | uint32_t(rgb[1]) << 8 | rgb[2];
    }
    return true;
}

}  // namespace

bool ReadPdfPage(const std::string& pdf, PdfPage& page, std::string& error) {
    const std::string info = pdf + ".info";
    if (!RunTool({"pdfinfo", pdf}, info, error)) return false;
    if (!ParsePageSize(ReadAll(info), page)) {
        error = "pdfinfo names no page size";
        return false;
    }
    const std::string raster = pdf + ".raster";
    // With -singlefile the tool adds only ".ppm" to the raster name, no page number, which gives
    // the path read below.
    if (!RunTool({"pdftoppm", "-r", "72", "-f", "1", "-l", "1", "-singlefile", pdf, raster}, pdf + ".log", error))
        return false;
    if (!ParsePixmap(ReadAll(raster + ".ppm"), page)) {
        error = "pdftoppm's pixmap cannot be read";
        return false;
    }
    return true;
}

PdfInk InkOf(const PdfPage& page) {
    // Left and top start at the far edges and right and bottom at 0, so the first inked pixel sets
    // all four. One at (3, 5) alone gives 3, 5, 4, 6.
    PdfInk ink{page.width, page.height, 0, 0};
    for (int32_t y = 0; y < page.height; ++y)
        for (int32_t x = 0; x < page.width; ++x) {
            const uint32_t c = page.At(x, y);
            if ((c >> 16 & 0xFF) > 0x80 && (c >> 8 & 0xFF) > 0x80 && (c & 0xFF) > 0x80) continue;
            if (x < ink.left) ink.left = x;
            if (y < ink.top) ink.top = y;
            if (x + 1 > ink.right) ink.right = x + 1;
            if (y + 1 > ink.bottom) ink.bottom = y + 1;
        }
    // Any ink makes right at least 1, so 0 means none was found, and the starting left and top
    // must not be returned.
    if (ink.right == 0) return PdfInk{};
    return ink;
}

bool NearColour(uint32_t a, uint32_t b, int32_t tolerance) {
    for (int shift = 0; shift <= 16; shift += 8) {
        // Both channels become signed before the subtraction, so a darker `a` gives a negative
        // difference instead of wrapping. The top byte is never compared.
        const int32_t d = int32_t(a >> shift & 0xFF) - int32_t(b >> shift & 0xFF);
        if (d > tolerance || d < -tolerance) return false;
    }
    return true;
}

::testing::AssertionResult InkNear(const PdfInk& ink, double left, double top, double right, double bottom) {
    const auto near = [](int32_t edge, double expected) { return edge >= expected - 1 && edge <= expected + 1; };
    if (near(ink.left, left) && near(ink.top, top) && near(ink.right, right) && near(ink.bottom, bottom))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "ink at (" << ink.left << ", " << ink.top << ") - (" << ink.right << ", "
                                         << ink.bottom << ")";
}
