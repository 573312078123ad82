#pragma once
// The image widget that takes a snapshot of what the window shows behind it and from
// then on draws that snapshot as an opaque copy: laid over a window, it keeps the
// window's content frozen while a busy indicator runs above it.

#include <cstdint>

#include "framework/widgets/image/CImWidget.h"

// 'stwg'
constexpr uint32_t kStaticWidgetClassTag = 0x73747767;

class CStaticWidget : public CImWidget {
public:
    CStaticWidget() = default;
    ~CStaticWidget() override = default;

    uint32_t GetClassTag() override { return kStaticWidgetClassTag; }

    // Captured: the snapshot. While capturing: the target's pixels under the area are
    // copied into the widget's image. Otherwise nothing.
    [[nodiscard]] zResult Draw(const zCRect& area, CImage* target, int32_t opacity) override;

    // Renders the window's tree under the widget into the root's off-screen image,
    // copying what lies behind the widget as it goes; the widget is then opaque and
    // shows that copy. It must have its final size first. 0 and nothing captured
    // without a parent or without a root that renders off screen.
    [[nodiscard]] zResult RenderBehind();

    int32_t captured = 0;
    int32_t capturing = 0;
};
