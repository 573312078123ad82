#pragma once
// Small widget trees for the toolkit's tests, and a script that callbacks follow and
// record into.

#include <cstdint>
#include <string>

#include "framework/imaging/image/CImNav.h"
#include "framework/imaging/image/CImage.h"
#include "framework/widgets/effects/CWidgetEffectBase.h"
#include "framework/widgets/widget/CWidget.h"

namespace widget_test {

// Plain position and size values, no flags.
inline void Place(CWidget* widget, int32_t x, int32_t y, int32_t w, int32_t h) {
    *widget->GetLayoutSpec() = {.x = float(x), .y = float(y), .width = float(w), .height = float(h)};
}

// A visible widget with plain position and size values, labelled by its id.
inline CWidget* Make(uint32_t id, int32_t x, int32_t y, int32_t w, int32_t h) {
    auto* widget = new CWidget;
    widget->resourceId = id;
    Place(widget, x, y, w, h);
    widget->visible = 1;
    return widget;
}

// Adds the child on top of the parent's children and hands it back.
inline CWidget* Add(CWidget* parent, CWidget* child) {
    EXPECT_EQ(parent->AddChild(child, 0), kSuccess);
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

inline int32_t RecordKey(uintptr_t, CWidget* w, zHandledCell* h, int32_t) { return gScript.Take(w, h); }
inline int32_t RecordTimer(uintptr_t, CWidget* w, zHandledCell* h, int32_t) { return gScript.Take(w, h); }
inline int32_t RecordHeartbeat(uintptr_t, CWidget* w) { return gScript.Take(w, nullptr); }
inline int32_t RecordPoint(uintptr_t, CWidget* w, zHandledCell* h, zCPoint*) { return gScript.Take(w, h); }
inline int32_t RecordCommand(uintptr_t, CWidget* w, uint32_t, intptr_t, intptr_t) { return gScript.Take(w, nullptr); }

// What drawing did, in order: "<id>" for a widget's content, "<id>u", "<id>o", "<id>f"
// for its under, over and front effects, "<id>p" for a Prepare; each with the opacity
// after a slash when `withOpacity` is set.
struct DrawLog {
    std::string text;
    bool withOpacity = false;
    // The widget with this id fails its drawing with `failure` (0: none).
    uint32_t fails = 0;
    int32_t failure = 9;
    // Only the n-th drawing of `fails` fails (1 = the first); 0 = every one.
    int failOn = 0;
    int failSeen = 0;

    int32_t Note(uint32_t id, const char* suffix, int32_t opacity) {
        if (!text.empty()) text += ' ';
        text += std::to_string(id) + suffix;
        if (withOpacity) text += "/" + std::to_string(opacity);
        if (id == fails && *suffix == 0 && (failOn == 0 || ++failSeen == failOn)) return failure;
        return 0;
    }
};

inline DrawLog gDraw;

// A widget that paints its colour (user value 0) over the area it is asked for.
class Painted : public CWidget {
public:
    Painted(uint32_t id, int32_t x, int32_t y, int32_t w, int32_t h, CPixel colour) {
        resourceId = id;
        Place(this, x, y, w, h);
        visible = 1;
        userValues[0] = colour;
    }
    uint32_t GetClassTag() override { return 0x706E7477; }  // 'pntw'
    zResult Draw(const zCRect& area, CImage* target, int32_t opacity) override {
        zResult result = gDraw.Note(resourceId, "", opacity);
        if (result != kSuccess) return result;
        CImNav nav(target, &area);
        if (nav.valid) nav.Fill(userValues[0]);
        return kSuccess;
    }
    zResult Prepare(const zCRect&, CImage*, int32_t opacity) override { return gDraw.Note(resourceId, "p", opacity); }
};

// An effect reaching `margin` pixels beyond its owner's bounds that logs its drawing.
class MarginEffect : public CWidgetEffectBase {
public:
    explicit MarginEffect(int32_t margin) : margin_(margin) {}
    zResult Render(const zCRect&, CImage*, int32_t o) override {
        static const char* kinds[] = {"u", "o", "f"};
        return gDraw.Note(owner->resourceId, kinds[listIndex], o);
    }
    zResult Prepare(const zCRect&, CImage*, int32_t o) override {
        static const char* kinds[] = {"up", "op", "fp"};
        return gDraw.Note(owner->resourceId, kinds[listIndex], o);
    }
    zResult Apply() override {
        effectRect = zCRect(-margin_, -margin_, owner->GetWidth() + margin_, owner->GetHeight() + margin_);
        return kSuccess;
    }
    zResult ApplyImage(CImage*) override { return Apply(); }

private:
    int32_t margin_;
};

// Every pixel a character: '.' for 0 or the backdrop's default background, else the
// letter whose colour it holds.
inline std::string Pixels(CImage* image, const std::string& letters, const CPixel* colours) {
    std::string out;
    CImNav nav(image, nullptr);
    for (int32_t y = 0; y < nav.height; ++y) {
        for (int32_t x = 0; x < nav.width; ++x) {
            CPixel p = nav.At(x, y);
            char c = '?';
            if (p == 0 || p == 0xFF303050u) c = '.';
            for (size_t i = 0; i < letters.size(); ++i)
                if (colours[i] == p) c = letters[i];
            out += c;
        }
        out += '\n';
    }
    return out;
}

}  // namespace widget_test
