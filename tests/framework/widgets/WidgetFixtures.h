#pragma once
// Small widget trees for the toolkit's tests, and a script that callbacks follow and
// record into.

#include <cstdint>
#include <string>

#include "framework/widgets/widget/CWidget.h"

namespace widget_test {

// A visible widget with plain position and size values, labelled by its id.
inline CWidget* Make(uint32_t id, int32_t x, int32_t y, int32_t w, int32_t h) {
    auto* widget = new CWidget;
    widget->resourceId = id;
    CWidgetLayoutSpec* spec = widget->GetLayoutSpec();
    spec->x = float(x);
    spec->y = float(y);
    spec->width = float(w);
    spec->height = float(h);
    widget->visible = 1;
    return widget;
}

// Adds the child on top of the parent's children and hands it back.
inline CWidget* Add(CWidget* parent, CWidget* child) {
    parent->AddChild(child, 0);
    return child;
}

inline std::string RectText(const zCRect& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
}

// The ids of the parent's children in index order, space separated.
inline std::string Order(CWidget* parent) {
    std::string out;
    for (int32_t i = 0; i < parent->GetChildCount(); ++i) {
        if (!out.empty()) out += ' ';
        out += std::to_string(parent->GetChildAt(i)->resourceId);
    }
    return out;
}

// What the recording callbacks do: every call appends the widget's id to `log`; the
// widget with id `marks` writes itself into the handled cell; the one with id `fails`
// answers `failure`.
struct Script {
    std::string log;
    uint32_t marks = 0;
    uint32_t fails = 0;
    int32_t failure = 7;
    // Called after the widget's entry is logged.
    void (*also)(CWidget*) = nullptr;

    int32_t Take(CWidget* w, zHandledCell* handled) {
        if (!log.empty()) log += ' ';
        log += std::to_string(w->resourceId);
        if (also) also(w);
        if (handled && w->resourceId == marks) *handled = reinterpret_cast<zHandledCell>(w);
        return w->resourceId == fails ? failure : 0;
    }
};

inline Script gScript;

inline int32_t RecordKey(uint32_t, CWidget* w, zHandledCell* h, int32_t) { return gScript.Take(w, h); }
inline int32_t RecordTimer(uint32_t, CWidget* w, zHandledCell* h, int32_t) { return gScript.Take(w, h); }
inline int32_t RecordHeartbeat(uint32_t, CWidget* w) { return gScript.Take(w, nullptr); }
inline int32_t RecordPoint(uint32_t, CWidget* w, zHandledCell* h, zCPoint*) { return gScript.Take(w, h); }
inline int32_t RecordCommand(uint32_t, CWidget* w, uint32_t, intptr_t, intptr_t) { return gScript.Take(w, nullptr); }

}  // namespace widget_test
