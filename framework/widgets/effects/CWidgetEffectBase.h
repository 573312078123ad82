#pragma once
// The base of every widget effect: a decoration a widget draws under its body, over
// it or in front of its children, inside an effect rectangle in the owner's local
// coordinates that may reach beyond the owner's bounds. The owner's outer bounds
// include every effect rectangle. The owning widget deletes its effects.

#include <cstdint>

#include "framework/core/base/zCBaseObject.h"
#include "framework/core/base/zResult.h"
#include "framework/core/math/zCRect.h"
#include "framework/imaging/draw/CRegion.h"

class CImage;
class CWidget;

// 'wgfx', the type of effects that keep the base's.
constexpr uint32_t kEffectTypeBase = 0x77676678;

class CWidgetEffectBase : public zCBaseObject {
public:
    CWidgetEffectBase() = default;
    virtual ~CWidgetEffectBase() = default;
    CWidgetEffectBase(const CWidgetEffectBase&) = delete;
    CWidgetEffectBase& operator=(const CWidgetEffectBase&) = delete;

    // The effect's four-character type.
    virtual uint32_t GetEffectType() { return kEffectTypeBase; }
    // Draws the effect inside clip (owner-local, inside the effect rectangle) into the
    // target, whose origin addresses owner-local coordinates; opacity already combined
    // with the widget's.
    [[nodiscard]] virtual zResult Render(const zCRect& clip, CImage* target, int32_t opacity) = 0;
    // Rebuilds cached pixels for the clip before a drawing pass; nothing in the base.
    [[nodiscard]] virtual zResult Prepare(const zCRect& clip, CImage* target, int32_t opacity);
    // Recomputes the effect rectangle for the owner's current size.
    [[nodiscard]] virtual zResult Apply() = 0;
    // The same from the alpha of an image the owner shows.
    [[nodiscard]] virtual zResult ApplyImage(CImage* image) = 0;
    // A widget of the tree changed the area (in its parent's coordinates); 0 here.
    [[nodiscard]] virtual zResult OnAreaChanged(CWidget* changed, const zCRect& area);
    // Which list of the owner holds it: 0 under, 1 over, 2 front.
    virtual void SetListIndex(int32_t number) { listIndex = number; }
    virtual int32_t GetListIndex() { return listIndex; }
    [[nodiscard]] virtual zResult ChangeOpacity(int32_t value, int32_t redraw) { return SetOpacity(value, redraw); }
    // Stores the opacity and invalidates the owner.
    [[nodiscard]] virtual zResult SetOpacity(int32_t value, int32_t redraw);
    virtual int32_t GetOpacity() { return opacity; }

    // The excluded area: owner-local rectangles the effect does not draw in. Adding or
    // removing invalidates that rectangle of the owner; clearing invalidates the owner.
    [[nodiscard]] zResult AddArea(const zCRect& r, int32_t present);
    [[nodiscard]] zResult RemoveArea(const zCRect& r, int32_t present);
    void ClearArea(int32_t redraw);

    CWidget* owner = nullptr;
    zCRect effectRect;
    int32_t opacity = 255;
    CRegion excludedArea;
    int32_t listIndex = 0;
};
