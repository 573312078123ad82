/*
 * Checks that an effect chunk, a four-character tag with a stream of integers and floats, becomes
 * the right effect in the right list of its owner. Each table row is written to a memory file,
 * read back through CreateWidgetEffect and compared, first in what effects share and then in the
 * row's own fields. The other tests cover the texture, creation without owner or stream, and
 * extreme or not-a-number values, which must be limited or refused.
 */
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <vector>

#include "framework/core/stream/zCMemFile.h"
#include "framework/widgets/effects/CWidgetEffectBorder.h"
#include "framework/widgets/effects/CWidgetEffectCutout.h"
#include "framework/widgets/effects/CWidgetEffectGradient.h"
#include "framework/widgets/effects/CWidgetEffectShadow.h"
#include "framework/widgets/effects/CWidgetEffectTexture.h"
#include "framework/widgets/effects/CreateWidgetEffect.h"
#include "framework/widgets/widget/WidgetData.h"
#include "tests/framework/widgets/effects/EffectFixtures.h"

namespace {

using namespace effect_test;

// An effect chunk's items: integers and floats in order.
struct Item {
    // Chooses which value Write puts in the stream: f when true, i when false. The other one stays
    // zero and is not written.
    bool isFloat;
    int32_t i;
    float f;
};
Item I(int32_t value) { return {false, value, 0.0f}; }
Item F(float value) { return {true, 0, value}; }

// The tag of a four-character text.
uint32_t TagOf(const char* code) {
    // The first character lands in the highest byte, so "shad" gives 0x73686164. Each char goes
    // through uint8_t first, because a negative one would be sign-extended and overwrite the bits
    // of the others.
    return uint32_t(uint8_t(code[0])) << 24 | uint32_t(uint8_t(code[1])) << 16 | uint32_t(uint8_t(code[2])) << 8 |
           uint32_t(uint8_t(code[3]));
}

void Write(zCMemFile& file, const std::vector<Item>& items) {
    for (const Item& item : items) {
        if (item.isFloat) {
            EXPECT_EQ(kSuccess, file.WriteFloat(item.f));
        } else {
            EXPECT_EQ(kSuccess, file.WriteI32(item.i));
        }
    }
    // Writing leaves the position at the end, so without this the effect would start reading after
    // its own items.
    EXPECT_EQ(kSuccess, file.Rewind());
}

TEST(EffectsFromChunks, EachTagMakesItsEffectWithTheItems) {
    struct Row {
        const char* name;
        const char* tag;
        std::vector<Item> items;
        uint32_t type;
        int32_t list;  // 0 under, 1 over, 2 front
        int32_t place;
        int32_t opacity;
        std::function<void(CWidgetEffectBase*)> check;
    } rows[] = {
        {"shadow, colour alpha 0 keeps the default alpha",
         "shad",
         {I(2), I(0x00112233), F(3.0f), I(2), I(-1), I(90), I(1), I(0)},
         kEffectTypeShadow,
         0,
         2,
         90,
         [](CWidgetEffectBase* e) {
             auto* s = static_cast<CWidgetEffectShadow*>(e);
             EXPECT_EQ(s->colour, 0xFF112233u);
             EXPECT_EQ(s->radius, 3.0f);
             EXPECT_EQ(s->offset, zCPoint(2, -1));
             EXPECT_EQ(s->clipToWidget, 1);
             EXPECT_EQ(s->knockOut, 0);
             // The owner's 20 x 10 rectangle moved by (2, -1) is (2, -1, 22, 9), and radius 3
             // widens it by 6 on each side to (-4, -7, 28, 15). The seventh item, 1, clips to the
             // widget, so only the part inside the owner is left, (0, 0, 20, 10).
             EXPECT_EQ(s->effectRect, zCRect(0, 0, 20, 10) & zCRect(-4, -7, 28, 15));
         }},
        {"glow, knock-out, overlay 1 is the front list",
         "glow",
         {I(1), I(0x7F00FF00), F(2.0f), I(0), I(0), I(30), I(2), I(1)},
         kEffectTypeGlow,
         2,
         1,
         30,
         [](CWidgetEffectBase* e) {
             auto* s = static_cast<CWidgetEffectShadow*>(e);
             EXPECT_EQ(s->colour, 0xFF00FF00u);
             EXPECT_EQ(s->clipToWidget, 0);
             // The seventh item chooses the mode: 1 sets clipToWidget, 2 sets knockOut, and 9 in
             // the next row sets neither. The eighth chooses the list, 0 for under and 1 for
             // front.
             EXPECT_EQ(s->knockOut, 1);
         }},
        {"shadow, other clip values leave both flags",
         "shad",
         {I(0), I(0), F(1.0f), I(0), I(0), I(255), I(9), I(0)},
         kEffectTypeShadow,
         0,
         0,
         255,
         [](CWidgetEffectBase* e) {
             EXPECT_EQ(static_cast<CWidgetEffectShadow*>(e)->clipToWidget, 0);
             EXPECT_EQ(static_cast<CWidgetEffectShadow*>(e)->knockOut, 0);
         }},
        {"cut-out, overlay 2 is the over list",
         "ctot",
         {I(3), I(0x11FF8000), F(1.5f), I(-2), I(3), I(77), I(2)},
         kEffectTypeCutout,
         1,
         3,
         77,
         [](CWidgetEffectBase* e) {
             auto* c = static_cast<CWidgetEffectCutout*>(e);
             EXPECT_EQ(c->colour, 0xFFFF8000u);
             EXPECT_EQ(c->radius, 1.5f);
             EXPECT_EQ(c->offset, zCPoint(-2, 3));
             EXPECT_NE(c->cutoutMask, nullptr);
         }},
        {"gradient with an end point and a middle point",
         "grdf",
         {I(0), F(0.25f), I(3), I(1), F(0.2f), F(0.7f), I(2), I(int32_t(0xFFFF0000u)), F(0.0f),
          I(int32_t(0xFF00FF00u)), F(0.5f), I(200), I(7)},
         kEffectTypeGradient,
         1,
         0,
         200,
         [](CWidgetEffectBase* e) {
             // The last item, 7, puts the gradient in the over list, while 0 in the next row puts
             // it under.
             auto* g = static_cast<CWidgetEffectGradient*>(e);
             EXPECT_EQ(g->angle, 0.25f);
             EXPECT_EQ(g->blend, 3);
             EXPECT_EQ(g->type, 1);
             EXPECT_EQ(g->centreX, 0.2f);
             EXPECT_EQ(g->centreY, 0.7f);
             // Two points are given, at 0.0 and 0.5, yet three result. The one at 0.0 takes the
             // place of the default black start, the one at 0.5 goes between, and the default
             // white end stays because no point replaces it.
             ASSERT_EQ(g->gradient.points.size, 3);
             EXPECT_EQ(g->gradient.points.data[0].colour, 0xFFFF0000u);
             EXPECT_EQ(g->gradient.points.data[1].colour, 0xFF00FF00u);
             EXPECT_EQ(g->gradient.points.data[2].colour, 0xFFFFFFFFu);
         }},
        {"gradient without points keeps the two defaults",
         "grdf",
         {I(0), F(0.0f), I(0), I(0), F(0.5f), F(0.5f), I(0), I(255), I(0)},
         kEffectTypeGradient,
         0,
         0,
         255,
         [](CWidgetEffectBase* e) {
             auto* g = static_cast<CWidgetEffectGradient*>(e);
             ASSERT_EQ(g->gradient.points.size, 2);
             EXPECT_EQ(g->gradient.points.data[0].colour, 0xFF000000u);
             EXPECT_EQ(g->gradient.points.data[1].colour, 0xFFFFFFFFu);
         }},
        {"border: colours, dashes on the active sides, width",
         "brde",
         {I(1), I(1), I(2), I(3), I(4), I(1), I(0), I(1), I(5), I(1), F(1.5f), I(128), I(0)},
         kEffectTypeBorder,
         0,
         1,
         128,
         [](CWidgetEffectBase* e) {
             auto* b = static_cast<CWidgetEffectBorder*>(e);
             EXPECT_EQ(b->topColour, 1u);
             EXPECT_EQ(b->leftColour, 2u);
             EXPECT_EQ(b->rightColour, 3u);
             EXPECT_EQ(b->bottomColour, 4u);
             // Style 1 gives a pattern with every second bit set. It goes to the sides whose
             // active item is exactly 1, here top and right; left has 0 and bottom has 5, so both
             // stay solid.
             EXPECT_EQ(b->topPattern, 0x55555555u);
             EXPECT_EQ(b->rightPattern, 0x55555555u);
             EXPECT_EQ(b->leftPattern, 0xFFFFFFFFu);
             EXPECT_EQ(b->bottomPattern, 0xFFFFFFFFu) << "an item of 5 is not active";
             EXPECT_EQ(b->GetWidth(), 1.5f);
         }},
        {"border style 7 is solid",
         "brde",
         {I(0), I(0), I(0), I(0), I(0), I(1), I(1), I(1), I(1), I(7), F(1.0f), I(255), I(0)},
         kEffectTypeBorder,
         0,
         0,
         255,
         [](CWidgetEffectBase* e) {
             auto* b = static_cast<CWidgetEffectBorder*>(e);
             for (uint32_t p : {b->topPattern, b->leftPattern, b->rightPattern, b->bottomPattern})
                 EXPECT_EQ(p, 0xFFFFFFFFu);
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto owner = Owner(20, 10);
        zCMemFile file;
        Write(file, row.items);
        CWidgetEffectBase* effect = CreateWidgetEffect(TagOf(row.tag), owner.get(), &file);
        ASSERT_NE(effect, nullptr);
        EXPECT_TRUE(file.IsAtEnd()) << "every item read";
        EXPECT_EQ(effect->GetEffectType(), row.type);
        EXPECT_EQ(effect->owner, owner.get());
        EXPECT_EQ(effect->GetListIndex(), row.list);
        // The place is the chunk's first item. Finding the effect there shows that the widget's
        // list holds it, so the test keeps only a plain pointer and does not delete it.
        CWidgetEffectBase* placed = row.list == 0   ? owner->GetUnderEffect(row.place)
                                    : row.list == 1 ? owner->GetOverEffect(row.place)
                                                    : owner->GetFrontEffect(row.place);
        EXPECT_EQ(placed, effect);
        EXPECT_EQ(effect->GetOpacity(), row.opacity);
        row.check(effect);
    }
}

TEST(EffectsFromChunks, TextureReadsNothingAndGoesUnderAtPlaceZero) {
    auto owner = Owner(5, 5);
    zCMemFile file;
    EXPECT_EQ(kSuccess, file.WriteI32(3));
    EXPECT_EQ(kSuccess, file.Rewind());
    CWidgetEffectBase* effect = CreateWidgetEffect(WidgetTag("txtr"), owner.get(), &file);
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->GetEffectType(), kEffectTypeTexture);
    EXPECT_EQ(owner->GetUnderEffect(0), effect);
    EXPECT_EQ(file.Tell(), 0);
}

TEST(EffectsFromChunks, WithoutAStreamTheDefaultsStay) {
    struct Row {
        const char* tag;
        uint32_t type;
        int32_t opacity;
    } rows[] = {
        {"shad", kEffectTypeShadow, 200}, {"glow", kEffectTypeGlow, 100},     {"ctot", kEffectTypeCutout, 255},
        {"grdf", kEffectTypeGradient, 255}, {"brde", kEffectTypeBorder, 255}, {"txtr", kEffectTypeTexture, 255},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.tag);
        // With no owner, no list takes the effect, so the test has to free it itself.
        std::unique_ptr<CWidgetEffectBase> effect(CreateWidgetEffect(TagOf(row.tag), nullptr, nullptr));
        ASSERT_NE(effect, nullptr);
        EXPECT_EQ(effect->GetEffectType(), row.type);
        EXPECT_EQ(effect->GetOpacity(), row.opacity);
        EXPECT_EQ(effect->owner, nullptr);
    }
}

TEST(EffectsFromChunks, DamagedItemsStayWithinBounds) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Row {
        const char* name;
        const char* tag;
        int32_t ownerSide;
        float radius;
        int32_t x;
        bool made;
        zCRect rect;  // the shadow's or cut-out's rectangle
    } rows[] = {
        {"radius not a number", "shad", 20, nan, 2, true, zCRect(2, 2, 22, 22)},
        {"negative radius", "shad", 20, -5.0f, 2, true, zCRect(2, 2, 22, 22)},
        {"radius beyond the limit", "glow", 20, 1e30f, 0, true, zCRect(-563, -561, 583, 585)},
        {"offset far out", "shad", 20, 0.0f, std::numeric_limits<int32_t>::max(), true,
         zCRect(1 << 24, 2, (1 << 24) + 20, 22)},
        {"owner too large for its shadow", "shad", 100000, 1.0f, 0, false, zCRect()},
        {"owner too large for its cut-out", "ctot", 100000, 1.0f, 0, false, zCRect()},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto owner = Owner(row.ownerSide, row.ownerSide);
        zCMemFile file;
        // A shadow or glow has a clip item before the overlay and a cut-out has not, so the
        // cut-out's chunk is one item shorter.
        if (std::string(row.tag) == "ctot")
            Write(file, {I(0), I(0), F(row.radius), I(row.x), I(2), I(255), I(0)});
        else
            Write(file, {I(0), I(0), F(row.radius), I(row.x), I(2), I(255), I(0), I(0)});
        CWidgetEffectBase* effect = CreateWidgetEffect(TagOf(row.tag), owner.get(), &file);
        EXPECT_EQ(effect != nullptr, row.made);
        if (!effect) {
            EXPECT_EQ(owner->GetUnderEffect(0), nullptr);
            continue;
        }
        // A radius that is negative or not a number counts as zero, so the owner is only moved by
        // (2, 2). The radius of 1e30 is limited and widens (0, 2, 20, 22) by 563 on each side. The
        // largest int32_t as x offset is held at 1 << 24, which leaves room to add the owner's
        // width without overflow.
        EXPECT_EQ(effect->effectRect, row.rect);
        auto target = Canvas(8, 8, 0xFF000000u);
        // The rectangle can be far larger than the 8 x 8 target or, with the offset of 1 << 24,
        // lie wholly outside it; drawing must still succeed.
        EXPECT_EQ(effect->Render(effect->effectRect, target.get(), 255), kSuccess);
    }
}

TEST(EffectsFromChunks, GradientItemsThatAreNotNumbersAreSafeToDraw) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (int32_t type : {0, 1, 2}) {
        SCOPED_TRACE(type);
        auto owner = Owner(16, 9);
        zCMemFile file;
        // The angle and the first centre coordinate are not numbers and the second is 1e30, so
        // each of the three types has to cope with all of them.
        Write(file, {I(0), F(nan), I(0), I(type), F(nan), F(1e30f), I(0), I(255), I(0)});
        CWidgetEffectBase* effect = CreateWidgetEffect(TagOf("grdf"), owner.get(), &file);
        ASSERT_NE(effect, nullptr);
        auto target = Canvas(16, 9, 0x00000000u);
        ASSERT_EQ(effect->Render(effect->effectRect, target.get(), 255), kSuccess);
        // The shift leaves only the alpha byte. CompositingBlends is not in use here, so a cleared
        // target stays transparent even where the gradient is drawn.
        EXPECT_EQ(At(*target, 15, 8) >> 24, 0u) << "the target keeps its alpha";
    }
}

}  // namespace
