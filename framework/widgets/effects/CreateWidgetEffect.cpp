/*
 * Creates widget effects from a four-character tag, optionally filling them from a stream and
 * attaching them to a widget. A table ties each tag to a layout string, the error texts and a pair
 * of maker functions; ReadItems interprets the layout to fill a neutral item record, which the
 * maker's take function copies into the new effect. Settings are stored before the effect is
 * attached, so the owner receives it fully configured. The table can be changed at run time, and a
 * replaced maker affects later creations throughout the process.
 */
#include "framework/widgets/effects/CreateWidgetEffect.h"

#include "framework/core/base/zError.h"
#include "framework/core/stream/zCMemFile.h"
#include "framework/widgets/effects/CWidgetEffectBase.h"
#include "framework/widgets/effects/CWidgetEffectBorder.h"
#include "framework/widgets/effects/CWidgetEffectCutout.h"
#include "framework/widgets/effects/CWidgetEffectGradient.h"
#include "framework/widgets/effects/CWidgetEffectShadow.h"
#include "framework/widgets/effects/CWidgetEffectTexture.h"
#include "framework/widgets/widget/CWidget.h"
#include "framework/widgets/widget/WidgetData.h"

namespace {

// How an effect chunk's items are laid out: 'l' the layer, 'c' a colour, 'r' the
// radius, 'x' and 'y' the offsets, 'o' the opacity, 'k' clip to widget, 'a' the angle,
// 'b' the blend, 't' the type, 'h' and 'v' the centre, 'n' the point count followed by
// its (colour, location) pairs, 's' the four side colours, 'e' the four edge flags,
// 'd' the edge style, 'w' the width, 'z' the overlay.
struct EffectKind {
    // The key FindKind compares; with two equal tags the first entry would win.
    uint32_t tag;
    // Reported when the maker returns no object.
    const char* createMessage;
    // The letters are in stream order, so reordering them changes how existing data is read. An
    // empty layout reads nothing and leaves the effect's opacity alone.
    const char* layout;
    // One message per item of the layout; 'n' takes three (count, point colour, point
    // location), 's' and 'e' four each.
    const char* messages[16];
    // The take function may be null, as for the texture; without a create function the tag is
    // treated as unknown.
    CWidgetEffectMaker maker;
};

// Messages must follow the layout letter by letter, since ReadItems walks both together. The
// border layout, for example, has 7 letters but needs 13 messages, because 's' and 'e' consume
// four each. The glow shares the shadow's take function because it derives from that class.
EffectKind gKinds[] = {
    {WidgetTag("shad"),
     "Widget shadow effect.",
     "lcrxyokz",
     {"Shadow layer.", "Shadow colour.", "Shadow Radius.", "Shadow XOff.", "Shadow YOff.", "Shadow Opacity.",
      "Shadow Clip to Widget.", "Shadow Overlay."},
     {&CWidgetEffectShadow::Create, &CWidgetEffectShadow::TakeItems}},
    {WidgetTag("glow"),
     "Widget Glow effect.",
     "lcrxyokz",
     {"Glow layer.", "Glow colour.", "Glow Radius.", "Glow XOff.", "Glow YOff.", "Glow Opacity.",
      "Glow Clip to Widget.", "Glow Overlay."},
     {&CWidgetEffectGlow::Create, &CWidgetEffectShadow::TakeItems}},
    {WidgetTag("ctot"),
     "Widget cutout effect.",
     "lcrxyoz",
     {"Cutout layer.", "Cutout colour.", "Cutout Radius.", "Cutout XOff.", "Cutout YOff.", "Cutout Opacity.",
      "Cutout Overlay."},
     {&CWidgetEffectCutout::Create, &CWidgetEffectCutout::TakeItems}},
    {WidgetTag("grdf"),
     "Widget gradient effect.",
     "labthvnoz",
     {"Gradient layer.", "Gradient Effect angle.", "Gradient Effect blend.", "Gradient Effect type.",
      "Gradient Effect centre x.", "Gradient Effect centre y.", "Gradient Effect Num Points.",
      "Gradient Effect Point colour.", "Gradient Effect Point loc.", "Gradient Opacity.", "Gradient Overlay."},
     {&CWidgetEffectGradient::Create, &CWidgetEffectGradient::TakeItems}},
    {WidgetTag("brde"),
     "Widget border effect.",
     "lsedwoz",
     {"Border layer.", "Border top colour.", "Border left colour.", "Border right colour.", "Border bottom colour.",
      "Border top edge active.", "Border left edge active.", "Border right edge active.",
      "Border bottom edge active.", "Border edge style.", "Border Width.", "Border Opacity.", "Border Overlay."},
     {&CWidgetEffectBorder::Create, &CWidgetEffectBorder::TakeItems}},
    {WidgetTag("txtr"), "Widget texture effect.", "", {}, {&CWidgetEffectTexture::Create, nullptr}},
};

// The pointer leads into the live table, so SetWidgetEffectMaker can change the entry through it.
EffectKind* FindKind(uint32_t tag) {
    for (EffectKind& kind : gKinds)
        if (kind.tag == tag) return &kind;
    return nullptr;
}

// Side masks of the border's colour and edge items, in file order.
constexpr int32_t kSideMasks[4] = {1, 4, 8, 2};

// Reads the items of the kind's layout; on failure *message names the item.
zResult ReadItems(const EffectKind& kind, zCMemFile* stream, CWidgetEffectItems* items, int32_t* opacityItem,
                  const char** message) {
    // Index of the next message, which moves with the items and not with the letters.
    int32_t m = 0;
    zResult result = kSuccess;
    auto readInt = [&](int32_t* value, const char* text) {
        *message = text;
        // The lambda stores its outcome in the shared result as well as returning it, so each case
        // can test the call and then return the same code. The message is set before the read so
        // that it already names the item that fails.
        return result = ReadChunkI32(stream, value);
    };
    auto readFloat = [&](float* value, const char* text) {
        *message = text;
        return result = ReadChunkFloat(stream, value);
    };
    for (const char* item = kind.layout; *item; ++item) {
        int32_t value = 0;
        switch (*item) {
            case 'l':
                // On a rejected layer the message still names the layer, so the caller's report
                // fits this failure too.
                if (readInt(&items->layer, kind.messages[m++]) != kSuccess) return result;
                // A place outside the list would be written past it.
                if (items->layer < 0 || items->layer >= CWidget::kEffectPlaces) return kBadParameter;
                break;
            case 'c':
                if (readInt(&value, kind.messages[m++]) != kSuccess) return result;
                // The stream supplies a signed integer; the conversion keeps its 32 bits, so
                // colours with the top bit set come through intact.
                items->colour = uint32_t(value);
                break;
            case 'r':
                if (readFloat(&items->radius, kind.messages[m++]) != kSuccess) return result;
                break;
            case 'x':
                if (readInt(&items->xOffset, kind.messages[m++]) != kSuccess) return result;
                break;
            case 'y':
                if (readInt(&items->yOffset, kind.messages[m++]) != kSuccess) return result;
                break;
            case 'o':
                // Opacity goes to a separate variable that the caller has preset with the effect's
                // own value, as it is set through SetOpacity and not by the take function.
                if (readInt(opacityItem, kind.messages[m++]) != kSuccess) return result;
                break;
            case 'k':
                if (readInt(&items->clipToWidget, kind.messages[m++]) != kSuccess) return result;
                break;
            case 'a':
                if (readFloat(&items->angle, kind.messages[m++]) != kSuccess) return result;
                break;
            case 'b':
                if (readInt(&items->blend, kind.messages[m++]) != kSuccess) return result;
                break;
            case 't':
                if (readInt(&items->type, kind.messages[m++]) != kSuccess) return result;
                break;
            case 'h':
                if (readFloat(&items->centreX, kind.messages[m++]) != kSuccess) return result;
                break;
            case 'v':
                if (readFloat(&items->centreY, kind.messages[m++]) != kSuccess) return result;
                break;
            case 'n': {
                // The index stays at the count's message while the points are read, because each
                // point reuses the two texts after it. It moves on by three afterwards, even for a
                // zero or negative count, which adds no points, so the opacity that follows still
                // finds message 9.
                int32_t count = 0;
                if (readInt(&count, kind.messages[m]) != kSuccess) return result;
                // Each point is read before the next is added, so a damaged count runs
                // out of block, not memory.
                for (int32_t i = 0; i < count; ++i) {
                    CWidgetEffectPoint point;
                    if (readInt(&value, kind.messages[m + 1]) != kSuccess) return result;
                    point.colour = uint32_t(value);
                    if (readFloat(&point.location, kind.messages[m + 2]) != kSuccess) return result;
                    if ((result = items->points.Add(point)) != kSuccess) return result;
                }
                m += 3;
                break;
            }
            case 's':
                for (int32_t side = 0; side < 4; ++side) {
                    if (readInt(&value, kind.messages[m++]) != kSuccess) return result;
                    items->sideColours[side] = uint32_t(value);
                }
                break;
            case 'e':
                for (int32_t side = 0; side < 4; ++side) {
                    if (readInt(&value, kind.messages[m++]) != kSuccess) return result;
                    // Only the exact value 1 switches an edge on. The file order is top, left,
                    // right, bottom, so top and right together give 1 | 8 = 9.
                    if (value == 1) items->activeSides |= kSideMasks[side];
                }
                break;
            case 'd':
                if (readInt(&value, kind.messages[m++]) != kSuccess) return result;
                // The record carries the finished bit pattern, so the border effect does not see
                // the style number.
                items->dashPattern = BorderDashPattern(value);
                break;
            case 'w':
                if (readFloat(&items->width, kind.messages[m++]) != kSuccess) return result;
                break;
            case 'z':
                if (readInt(&items->overlay, kind.messages[m++]) != kSuccess) return result;
                break;
            default:
                break;
        }
    }
    return kSuccess;
}

}  // namespace

// Styles 1 to 4 select repeating 32-bit patterns; 0, negative and unknown styles get all bits set.
uint32_t BorderDashPattern(int32_t style) {
    switch (style) {
        case 1: return 0x55555555u;
        case 2: return 0xCCCCCCCCu;
        case 3: return 0xF0F0F0F0u;
        case 4: return 0xFCCCFCCCu;
        default: return 0xFFFFFFFFu;
    }
}

// Only tags already in the table can be changed, and the layout and messages stay as they are, so
// a new take function receives the same items. The old pair is copied out before it is
// overwritten, which lets the caller put it back later.
zResult SetWidgetEffectMaker(uint32_t tag, const CWidgetEffectMaker& maker, CWidgetEffectMaker* replaced) {
    EffectKind* kind = FindKind(tag);
    if (!kind) return kBadParameter;
    if (replaced) *replaced = kind->maker;
    kind->maker = maker;
    return kSuccess;
}

// Returns null after reporting an error. Without an owner the caller gets a detached effect and
// must keep or delete it; with one, the effect is attached to the list and layer given by the
// items.
CWidgetEffectBase* CreateWidgetEffect(uint32_t tag, CWidget* owner, zCMemFile* stream) {
    const EffectKind* kind = FindKind(tag);
    if (!kind || !kind->maker.create) {
        ReportError(kCreateObjectError, "Unrecognised type in widget constructor.");
        return nullptr;
    }
    CWidgetEffectBase* effect = kind->maker.create();
    if (!effect) {
        ReportError(kCreateObjectError, kind->createMessage);
        return nullptr;
    }
    CWidgetEffectItems items;
    // Without a stream the take function is not called, so the effect keeps its constructor's
    // values; a glow stays yellow with radius 10.
    if (stream) {
        // Starts from the effect's own opacity, 200 for a shadow and 100 for a glow, which the
        // item read then replaces.
        int32_t opacity = effect->GetOpacity();
        const char* message = nullptr;
        const zResult result = ReadItems(*kind, stream, &items, &opacity, &message);
        if (result != kSuccess) {
            ReportError(result, message);
            // Nothing holds the effect at this point, so deleting it is enough.
            delete effect;
            return nullptr;
        }
        items.fromStream = 1;
        if (kind->maker.take) kind->maker.take(effect, items);
        // Not yet attached, so the opacity is only stored.
        if (*kind->layout) (void)effect->SetOpacity(opacity, 0);
    }
    if (!owner) return effect;
    // Translates the overlay item into a list number: 0 goes under the owner, 1 goes to the front
    // list (2), and any other value goes to the over list (1). The same number is needed again to
    // release the effect if attaching fails.
    const int32_t list = items.overlay == 0 ? 0 : items.overlay == 1 ? 2 : 1;
    const zResult result = list == 0   ? owner->SetUnderEffect(effect, items.layer, 0)
                           : list == 2 ? owner->SetFrontEffect(effect, items.layer, 0)
                                       : owner->SetOverEffect(effect, items.layer, 0);
    if (result != kSuccess) {
        ReportError(result, "Shadow add to parent failed.");
        // The owner may hold it already (its Apply failed): take it out before deleting,
        // so the place never keeps a deleted effect.
        owner->ReleaseEffect(list, items.layer, effect);
        delete effect;
        return nullptr;
    }
    return effect;
}
