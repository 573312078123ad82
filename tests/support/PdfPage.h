#pragma once
// The first page of a PDF file as the poppler tools see it: its size from pdfinfo and
// its raster from pdftoppm at 72 dpi, one pixel per point.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

struct PdfPage {
    // The page's size in points, as pdfinfo prints it.
    double widthPoints = 0;
    double heightPoints = 0;
    // The raster: width x height words 0xRRGGBB, row after row.
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint32_t> pixels;

    uint32_t At(int32_t x, int32_t y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

// The rectangle of inked pixels (one channel at most 0x80, so that the soft edge the
// rasteriser gives an image is left out), right and bottom exclusive; all 0 when none.
struct PdfInk {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
};

// Whether the ink covers the rectangle of points give or take one pixel at each edge,
// as rasterisers round an image's edges their own way.
::testing::AssertionResult InkNear(const PdfInk& ink, double left, double top, double right, double bottom);

// Reads the first page; false (with `error` saying why) when a tool fails or its
// output cannot be read.
bool ReadPdfPage(const std::string& pdf, PdfPage& page, std::string& error);
PdfInk InkOf(const PdfPage& page);
// Whether two 0xRRGGBB colours differ by at most `tolerance` in every channel (images
// in a PDF may be stored with lossy compression).
bool NearColour(uint32_t a, uint32_t b, int32_t tolerance = 8);
