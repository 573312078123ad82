#pragma once
// Small pictures written as letters, and transition widgets that record what they mark
// dirty.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "framework/imaging/image/CImNav.h"
#include "framework/imaging/image/CImage.h"
#include "framework/widgets/transition/CTransitionWidget.h"

namespace transition_test {

struct Letter {
    char c;
    CPixel colour;
};
// '.' is transparent.
inline const std::vector<Letter> kLetters = {
    {'.', 0x00000000u}, {'R', 0xFFFF0000u}, {'G', 0xFF00FF00u}, {'B', 0xFF0000FFu},
    {'W', 0xFFFFFFFFu}, {'K', 0xFF000000u}, {'r', 0x80FF0000u},
};

inline CImage* Picture(const std::vector<std::string>& rows) {
    const int32_t h = int32_t(rows.size());
    const int32_t w = h ? int32_t(rows[0].size()) : 0;
    auto* image = new CImage(w, h);
    CImNav nav(image, nullptr);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            for (const Letter& l : kLetters)
                if (l.c == rows[size_t(y)][size_t(x)]) nav.At(x, y) = l.colour;
    return image;
}

// Each pixel as its letter, '?' for any other value; rows end with '\n'.
inline std::string Letters(CImage* image) {
    std::string out;
    CImNav nav(image, nullptr);
    for (int32_t y = 0; y < nav.height; ++y) {
        for (int32_t x = 0; x < nav.width; ++x) {
            char c = '?';
            for (const Letter& l : kLetters)
                if (l.colour == nav.At(x, y)) c = l.c;
            out += c;
        }
        out += '\n';
    }
    return out;
}

inline std::string Rows(const std::vector<std::string>& rows) {
    std::string out;
    for (const std::string& r : rows) out += r + '\n';
    return out;
}

inline CPixel PixelAt(CImage* image, int32_t x, int32_t y) {
    CImNav nav(image, nullptr);
    return nav.At(x, y);
}

class RecordingTransition : public CTransitionWidget {
public:
    zResult InvalidateRectInBounds(const zCRect& r, int32_t redraw) override {
        marked.push_back(r);
        return CTransitionWidget::InvalidateRectInBounds(r, redraw);
    }
    std::vector<zCRect> marked;
};

// A transition widget of the size, its image made, with the pictures placed at the
// offsets and the function set.
inline std::unique_ptr<RecordingTransition> MakeTransition(int32_t w, int32_t h, TransitionFunction fn,
                                                           CImage* start, zCPoint startAt, CImage* end,
                                                           zCPoint endAt) {
    auto widget = std::make_unique<RecordingTransition>();
    EXPECT_EQ(widget->SetSize(w, h, 0), kSuccess);
    widget->transition = fn;
    widget->startImage = start;
    widget->startOffset = startAt;
    widget->endImage = end;
    widget->endOffset = endAt;
    return widget;
}

}  // namespace transition_test
