#pragma once
// The drop shadow of a widget: its rectangle, or the alpha of the image it shows,
// spread by a Gaussian falloff, moved by an offset, tinted and composited under it.
// A rectangle shadow is never blurred: its alpha is the product of a column profile
// and a row profile. An image shadow is blurred once per apply and kept as an 8-bit
// run-length mask. A shadow can also report its owner's shape to the layer shadows up
// the tree and draw itself through their masks.

#include <cstdint>

#include "framework/core/base/CMemBlockT.h"
#include "framework/core/containers/zCArray.h"
#include "framework/core/math/zCPoint.h"
#include "framework/imaging/pixel/CPixel.h"
#include "framework/widgets/effects/CWidgetEffectBase.h"

class CImage8;
class CRLE8;
struct CWidgetEffectItems;

constexpr uint32_t kEffectTypeShadow = 0x73686678;       // 'shfx'
constexpr uint32_t kEffectTypeGlow = 0x676C6678;         // 'glfx'
constexpr uint32_t kEffectTypeLayerShadow = 0x6C736678;  // 'lsfx'

// The largest radius an effect spreads by. Larger radii, and radii that are not positive
// numbers (which act as 0), come only from damaged data and would make margins and blurs
// huge.
constexpr float kMaxEffectRadius = 256.0f;
float UsableRadius(float radius);
// An offset item of a record, held within 2^24 pixels so that rectangles moved by it
// stay within 32 bits.
zCPoint UsableOffset(int32_t x, int32_t y);
// How far a shadow of this radius reaches beyond its owner: trunc(2.2 x radius).
int32_t ShadowMargin(float radius);

class CWidgetEffectShadow : public CWidgetEffectBase {
public:
    CWidgetEffectShadow();
    ~CWidgetEffectShadow() override;

    uint32_t GetEffectType() override { return kEffectTypeShadow; }
    // Nothing at opacity 0 or while tracking the shape; with mask ancestors only in a
    // frame their layer shadows stamped, through their masks.
    [[nodiscard]] zResult Render(const zCRect& clip, CImage* target, int32_t opacity) override;
    // The rectangle shadow of the owner's size: profiles, no stored mask.
    [[nodiscard]] zResult Apply() override;
    // The blurred shadow of the image's alpha; the rectangle shadow without an image or
    // for an opaque owner. Parts of the owner the image does not cover count as
    // transparent.
    [[nodiscard]] zResult ApplyImage(CImage* image) override;
    // While tracking the shape, tells every layer shadow up the tree that the owner
    // changed the area.
    [[nodiscard]] zResult OnAreaChanged(CWidget* changed, const zCRect& area) override;

    // Draws the shadow inside clip, through the layer mask when one is given (an 8-bit
    // image placed by its origin in owner-local coordinates).
    [[nodiscard]] virtual zResult RenderShadow(const zCRect& clip, CImage* target, int32_t opacity, CImage8* layerMask);
    [[nodiscard]] virtual zResult AddMaskAncestor(uint32_t id, int32_t redraw);
    // Removes every occurrence of the id.
    [[nodiscard]] virtual zResult RemoveMaskAncestor(uint32_t id, int32_t redraw);
    virtual int32_t GetMaskAncestorCount() { return maskAncestors.size; }
    // The index must be below the count.
    virtual uint32_t GetMaskAncestor(int32_t index) { return maskAncestors.data[index]; }
    virtual void SetFrameStamp(int32_t number) { frameStamp = number; }
    // Gaussian falloff tables of these lengths, 1.0 in the middle; both at least 1.
    [[nodiscard]] virtual zResult BuildProfile(int32_t width, int32_t height);

    // Moves the effect rectangle with the offset; the owner's outer bounds follow at
    // its next ApplyEffect.
    [[nodiscard]] zResult SetOffset(const zCPoint& offset, int32_t redraw);
    // The owner's unblurred alpha while tracking the shape or listing ancestors (built
    // from the owner's alpha mask on first use); otherwise what is kept, normally null.
    CRLE8* GetShapeMask();

    // The effect factory's pair for 'shad'.
    static CWidgetEffectBase* Create();
    static void TakeItems(CWidgetEffectBase* effect, const CWidgetEffectItems& items);

    CRLE8* shadowMask = nullptr;
    CPixel colour = 0xFF000000u;
    float radius = 7.0f;
    zCPoint offset{8, 8};
    int32_t clipToWidget = 0;
    int32_t knockOut = 0;
    CMemBlockT<float> horizontalProfile;
    CMemBlockT<float> verticalProfile;
    int32_t shapeTracking = 0;
    int32_t frameStamp = -1;
    CRLE8* shapeMask = nullptr;
    zCArray<uint32_t> maskAncestors;

    // Layer shadows alive in the process; shadows look for one only when this is not 0.
    static inline int32_t layerShadowCount = 0;

protected:
    // The margin the profiles or the stored mask were built with, and the rectangle
    // they cover (owner-local, before the clip to the widget): rendering reads nothing
    // outside it whatever the radius is meanwhile.
    int32_t builtMargin = 0;
    zCRect shadowArea;

    // The rectangle (0, 0, w, h) grown by the margin, then moved and clipped as the
    // offset and the clip flag say; records what the shadow covers.
    void PlaceRectangle(int32_t w, int32_t h, int32_t margin);
    // Whether the shape mask is kept: while tracking the shape or listing ancestors.
    bool KeepsShape() const { return shapeTracking || maskAncestors.size > 0; }
    // The clip minus the owner's rectangle when knocking out, else the clip; 0..4 pieces.
    int32_t Pieces(const zCRect& clip, bool knock, zCRect out[4]);
    // 1 when the current window's present count equals the frame stamp.
    int32_t FrameCheck();
};

// A shadow that adds light: the same shape added to the target with a saturating
// colour addition.
class CWidgetEffectGlow : public CWidgetEffectShadow {
public:
    CWidgetEffectGlow();
    ~CWidgetEffectGlow() override = default;
    uint32_t GetEffectType() override { return kEffectTypeGlow; }
    // Ignores mask ancestors, the frame stamp, shape tracking and layer masks.
    [[nodiscard]] zResult Render(const zCRect& clip, CImage* target, int32_t opacity) override;

    // The effect factory's pair for 'glow' (items as for 'shad').
    static CWidgetEffectBase* Create();
};

// Adds colour x alpha x amount / 65536 to each channel; a channel pushed past 255 spills
// half its excess into the others. The result is opaque. Nothing for amount 0, a
// transparent colour or a white destination.
void GlowAddPixel(CPixel& destination, CPixel colour, int32_t amount);
