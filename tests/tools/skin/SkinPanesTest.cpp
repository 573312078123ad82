// The pane kit's pictures drawn from the shipped style: each the size the kit's
// stretches need, and a style that lacks a value refused by name.

#include "tools/skin/SkinPanes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>

#include "tools/zrf/ZrfPack.h"

namespace {

std::vector<std::pair<std::string, skin::StyleValue>> ShippedStyle() {
    std::ifstream in(ZORVIK_SKIN_STYLE, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    const zrf::PackOutput packed = zrf::Pack(text.str(), ZORVIK_SKIN_STYLE, std::vector<std::string>{});
    EXPECT_TRUE(packed.errors.empty());
    std::vector<std::pair<std::string, skin::StyleValue>> constants;
    for (const auto& [name, token] : packed.constants)
        constants.emplace_back(name, skin::StyleValue{token.quoted ? zrf::UnitsToUtf8(token.units) : token.word,
                                                      token.quoted});
    return constants;
}

// The pictures drawn in the shipped style, by file; each file drawn once.
class SkinPanesFixture : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(skin::ReadPaneStyle(ShippedStyle(), &style, &error)) << error;
        pictures = skin::DrawPanePictures(style);
        for (const skin::PanePicture& p : pictures) byFile[p.file] = &p.picture;
        ASSERT_EQ(byFile.size(), pictures.size());
    }
    skin::PaneStyle style;
    std::vector<skin::PanePicture> pictures;
    std::map<std::string, const skin::Picture*> byFile;
};

TEST_F(SkinPanesFixture, EveryPictureHasTheSizeItsStretchNeeds) {
    // The panel frame: square, its corner cells (a third) hold the whole rounded corner
    // and its shadow, so the middle of each edge cell is plain face.
    const skin::Picture& frame = *byFile.at("pane-frame.png");
    EXPECT_EQ(frame.Width(), frame.Height());
    EXPECT_EQ(frame.Width() % 3, 0);
    const int32_t third = frame.Width() / 3;
    EXPECT_EQ(frame.At(frame.Width() / 2, frame.Height() / 2), style.face);
    EXPECT_EQ(frame.At(0, 0) >> 24, 0u);
    EXPECT_EQ(frame.At(third, frame.Height() / 2), frame.At(2 * third - 1, frame.Height() / 2));
    // Three-part pictures are as high as what they stretch over.
    EXPECT_EQ(byFile.at("field-frame.png")->Height(), style.fieldHeight);
    EXPECT_EQ(byFile.at("button-normal.png")->Height(), style.buttonHeight);
    EXPECT_EQ(byFile.at("button-lit.png")->Height(), style.buttonHeight);
    EXPECT_EQ(byFile.at("slider-track.png")->Height(), style.trackHeight);
    EXPECT_EQ(byFile.at("round-normal.png")->Width(), style.roundSize);
    EXPECT_EQ(byFile.at("check-on.png")->Width(), style.checkSize);
    EXPECT_EQ(byFile.at("knob-normal.png")->Width(), 20);
    EXPECT_EQ(byFile.at("knob-normal.png")->Height(), 8);
    // The lit faces take the accent.
    const skin::Picture& lit = *byFile.at("button-lit.png");
    EXPECT_NE(lit.At(lit.Width() / 2, lit.Height() / 2), byFile.at("button-normal.png")->At(lit.Width() / 2, lit.Height() / 2));
}

// The layer stack is composed from its top and bottom pieces: the rows between repeat the
// top's last row and the columns right of them the pieces' last column, so both pieces
// are as wide as each other, and the repeated row is the plain face inside the edge.
TEST_F(SkinPanesFixture, LayerStackPiecesRepeatAsTheStackIsComposed) {
    const skin::Picture& top = *byFile.at("layer-stack-top.png");
    const skin::Picture& bottom = *byFile.at("layer-stack-bottom.png");
    EXPECT_EQ(top.Width(), bottom.Width());
    const int32_t last = top.Height() - 1;
    EXPECT_EQ(top.At(top.Width() - 1, last), style.face);
    EXPECT_EQ(top.At(top.Width() / 2, last), style.face);
    EXPECT_EQ(top.At(0, last) >> 24, 0xFFu) << "the edge runs down the left";
    // The eye's two pictures differ and each shows something.
    const skin::Picture& shown = *byFile.at("layer-eye-shown.png");
    const skin::Picture& hidden = *byFile.at("layer-eye-hidden.png");
    EXPECT_NE(shown.Pixels(), hidden.Pixels());
    for (const char* file : {"layer-eye-shown.png", "layer-eye-hidden.png", "layer-info.png", "layer-badge-gel.png",
                             "transform-rotate.png", "layer-arrow-open.png"}) {
        const std::vector<uint32_t>& pixels = byFile.at(file)->Pixels();
        EXPECT_TRUE(std::any_of(pixels.begin(), pixels.end(), [](uint32_t p) { return (p >> 24) != 0; })) << file;
    }
}

TEST(SkinPanes, AStyleWithoutAValueIsRefusedByName) {
    for (const char* missing : {"accent", "buttonHeight", "shadowBlur"}) {
        auto constants = ShippedStyle();
        std::erase_if(constants, [&](const auto& c) { return c.first == missing; });
        skin::PaneStyle style;
        std::string error;
        EXPECT_FALSE(skin::ReadPaneStyle(constants, &style, &error)) << missing;
        EXPECT_NE(error.find(missing), std::string::npos) << error;
    }
}

}  // namespace
