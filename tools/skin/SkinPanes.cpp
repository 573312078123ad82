/*
 * Turns the style's named constants into the small pictures that panes, buttons, sliders, menus
 * and scroll bars are built from. ReadPaneStyle checks the constants and fills a PaneStyle, which
 * DrawPanePictures then hands to a drawing helper for each picture, apart from the grains, which
 * take fixed numbers. A helper works out its size, writes its shapes as path text, has Shape parse
 * that into outlines and lays shadow, fill and edge onto a Picture in that order. ReadPaneStyle
 * has to succeed first, because the helpers divide and subtract with the sizes without checking
 * them again. Nothing is shared between helpers except the read-only style.
 */
#include "tools/skin/SkinPanes.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>

namespace skin {

namespace {

// Parses a path built in this file. The parse result and the error text stop here, so a caller
// gets whatever outlines ParsePath stored and no sign of a failure.
std::vector<Outline> Shape(const std::string& path) {
    std::vector<Outline> outlines;
    std::string error;
    ParsePath(path, &outlines, &error);
    return outlines;
}

// A raised face: its shadow (when given), a top-to-bottom shade and an edge laid on the
// half-pixel line inside the rectangle.
void DrawFace(Picture& picture, double left, double top, double right, double bottom, double radius,
              uint32_t topColour, uint32_t bottomColour, uint32_t edge, double edgeWidth) {
    // Half the edge width moves the stroke's centre line inwards, so the edge stays inside the
    // rectangle: a width of 1 on a face from 0 to 20 is stroked along 0.5 to 19.5. The radius
    // shrinks by the same amount to keep both curves concentric, and stops at 0 for nearly square
    // corners.
    const double inset = edgeWidth / 2;
    const auto body = Shape(RoundRectPath(left, top, right, bottom, radius));
    picture.FillVertical(body, topColour, bottomColour, top, bottom);
    picture.Stroke(Shape(RoundRectPath(left + inset, top + inset, right - inset, bottom - inset,
                                       std::max(0.0, radius - inset))),
                   edgeWidth, edge);
}

// The nine-part panel frame: the corner cells (a third of the picture) hold the shadow
// and the rounded corner whole.
PanePicture PanelFrame(const PaneStyle& s) {
    // The margin leaves room for the blur plus the downward shift, and is the same on all four
    // sides so that the corner cells match. With blur 6, shift 2 and radius 5 the margin is 9, a
    // cell 14 and the picture 42; the panel runs from 9 to 33 and its corner curve ends at 14,
    // exactly on the cell's border.
    const double margin = std::ceil(s.shadowBlur + s.shadowY) + 1;
    const auto cell = static_cast<int32_t>(margin + std::ceil(s.radius));
    const int32_t size = 3 * cell;
    PanePicture out{"pane-frame.png", Picture(size, size)};
    const auto panel = Shape(RoundRectPath(margin, margin, size - margin, size - margin, s.radius));
    // The shadow goes down first, so the face drawn next covers the part that lies under the
    // panel.
    out.picture.Shadow(panel, 0, s.shadowY, s.shadowBlur, s.shadowColour);
    // A flat face: the middle cells are tiled.
    DrawFace(out.picture, margin, margin, size - margin, size - margin, s.radius, s.face, s.face, s.edge, s.edgeWidth);
    return out;
}

// The text field's three-part frame, as high as a field.
PanePicture FieldFrame(const PaneStyle& s) {
    // An end holds the whole corner and three pixels of straight edge, which leaves the middle
    // third free of curves. A radius of 4.5 gives ends of 8 and a width of 24.
    const auto end = static_cast<int32_t>(std::ceil(s.buttonRadius)) + 3;
    const int32_t width = 3 * end;
    const int32_t height = s.fieldHeight;
    PanePicture out{"field-frame.png", Picture(width, height)};
    DrawFace(out.picture, 0, 0, width, height, s.buttonRadius, s.field, s.field, s.edge, s.edgeWidth);
    // The sunken look: a faint shade under the top edge.
    out.picture.Fill(Shape(RoundRectPath(1, 1, width - 1, 3, 1)), 0x1A000000);
    return out;
}

// The size comes from the style alone and not from `lit`, so both states have the same dimensions
// and can replace each other in place. Only the shade pair and the edge colour differ.
PanePicture ButtonFace(const PaneStyle& s, const char* file, bool lit) {
    const auto end = static_cast<int32_t>(std::ceil(s.buttonRadius)) + 4;
    const int32_t width = 3 * end;
    PanePicture out{file, Picture(width, s.buttonHeight)};
    if (lit) {
        DrawFace(out.picture, 0, 0, width, s.buttonHeight, s.buttonRadius, s.accentLight, s.accent, s.edgeDark,
                 s.edgeWidth);
    } else {
        DrawFace(out.picture, 0, 0, width, s.buttonHeight, s.buttonRadius, s.faceLight, s.face, s.edge, s.edgeWidth);
    }
    return out;
}

PanePicture RoundFace(const PaneStyle& s, const char* file, bool lit) {
    const int32_t size = s.roundSize;
    PanePicture out{file, Picture(size, size)};
    const double c = size / 2.0;
    // The disc stops half a pixel short of the picture's border, and the edge's centre line lies
    // another half pixel in. For size 24 the centre is 12, the disc's radius 11.5 and the edge's
    // 11, so an edge of width 1 reaches just to the disc's rim.
    const auto disc = Shape("O " + std::to_string(c) + " " + std::to_string(c) + " " + std::to_string(c - 0.5));
    out.picture.FillVertical(disc, lit ? s.accentLight : s.faceLight, lit ? s.accent : s.face, 0, size);
    out.picture.Stroke(Shape("O " + std::to_string(c) + " " + std::to_string(c) + " " + std::to_string(c - 1.0)),
                       s.edgeWidth, lit ? s.edgeDark : s.edge);
    return out;
}

// The slider's groove, as high as the track; its ends are scaled, not tiled.
PanePicture Track(const PaneStyle& s) {
    const int32_t height = s.trackHeight;
    const int32_t end = height / 2 + 1;
    const int32_t width = 3 * end;
    PanePicture out{"slider-track.png", Picture(width, height)};
    // The face leaves one pixel free above and below, and this radius is half its height, which
    // makes the ends half circles. Height 8 gives radius 3 within ends of 5 pixels; the smallest
    // height allowed, 4, still gives radius 1.
    const double r = (height - 2) / 2.0;
    DrawFace(out.picture, 0, 1, width, height - 1, r, s.faceDark, s.face, s.edge, s.edgeWidth);
    return out;
}

// The knob, 20 x 8.
PanePicture Knob(const PaneStyle& s, const char* file, bool lit) {
    PanePicture out{file, Picture(20, 8)};
    // The knob's size is fixed here, so a style can change its colours and edge width but not its
    // shape.
    DrawFace(out.picture, 0, 0, 20, 8, 3.5, lit ? s.accentLight : s.faceLight, lit ? s.accent : s.face,
             lit ? s.edgeDark : s.edge, s.edgeWidth);
    return out;
}

// Both states are drawn at the same size and corner radius. The empty box returns early with the
// sunken look of the text field; the checked one uses the accent shades and carries the tick.
PanePicture CheckMark(const PaneStyle& s, const char* file, bool checked) {
    const int32_t size = s.checkSize;
    PanePicture out{file, Picture(size, size)};
    if (!checked) {
        DrawFace(out.picture, 0, 0, size, size, 3, s.field, s.field, s.edge, s.edgeWidth);
        out.picture.Fill(Shape(RoundRectPath(1, 1, size - 1, 3, 1)), 0x1A000000);
        return out;
    }
    DrawFace(out.picture, 0, 0, size, size, 3, s.accentLight, s.accent, s.edgeDark, s.edgeWidth);
    // The tick, a thick bent stroke across the box.
    const double k = size / 14.0;
    // The tick's six corners are laid out on a 14-unit grid and scaled by k: a box of 28 doubles
    // them, so the first corner (3, 7) lands on (6, 14). %g writes at most 13 characters for a
    // number, so the twelve numbers and their separators fit the buffer.
    char path[256];
    std::snprintf(path, sizeof path, "M %g %g L %g %g L %g %g L %g %g L %g %g L %g %g", 3.0 * k, 7.0 * k, 5.8 * k,
                  9.6 * k, 10.8 * k, 3.6 * k, 12.0 * k, 4.8 * k, 5.8 * k, 12.0 * k, 2.0 * k, 8.2 * k);
    out.picture.Fill(Shape(path), s.textOnAccent);
    return out;
}

// Accepts an unquoted whole number of at most 32 bits. Base 0 lets the prefix decide, so 0x means
// hexadecimal and a leading 0 octal. Trailing text is refused, and a word too large for strtoull
// comes back as its maximum and fails the range test. `out` is written only on success.
bool ReadColour(const std::map<std::string, StyleValue>& values, const char* name, uint32_t* out) {
    const auto found = values.find(name);
    if (found == values.end() || found->second.quoted) return false;
    char* end = nullptr;
    const unsigned long long value = std::strtoull(found->second.word.c_str(), &end, 0);
    if (end == found->second.word.c_str() || *end || value > 0xFFFFFFFFull) return false;
    *out = static_cast<uint32_t>(value);
    return true;
}

// Accepts an unquoted, finite number from 0 up to but not including 4096. Unlike ReadColour it
// stores the parsed value before testing it, so `out` may have changed even when the result is
// false.
bool ReadNumber(const std::map<std::string, StyleValue>& values, const char* name, double* out) {
    const auto found = values.find(name);
    if (found == values.end() || found->second.quoted) return false;
    char* end = nullptr;
    *out = std::strtod(found->second.word.c_str(), &end);
    return end != found->second.word.c_str() && !*end && std::isfinite(*out) && *out >= 0 && *out < 4096;
}

}  // namespace

std::string RoundRectPath(double left, double top, double right, double bottom, double radius) {
    // The radius is capped at half the shorter side, so opposite corners never overlap: a 20 x 8
    // rectangle asked for radius 6 gets 4.
    const double r = std::min({radius, (right - left) / 2, (bottom - top) / 2});
    char path[512];
    // The outline starts after the top-left corner and runs clockwise on the screen. Angles are in
    // degrees with y pointing down, so 270 is the top of a circle and 0 its right; each arc
    // therefore begins where the line before it ended.
    std::snprintf(path, sizeof path,
                  "M %g %g L %g %g A %g %g %g 270 360 L %g %g A %g %g %g 0 90 L %g %g A %g %g %g 90 180 L %g %g "
                  "A %g %g %g 180 270",
                  left + r, top, right - r, top, right - r, top + r, r, right, bottom - r, right - r, bottom - r, r,
                  left + r, bottom, left + r, bottom - r, r, left, top + r, left + r, top + r, r);
    return path;
}

bool ReadPaneStyle(const std::vector<std::pair<std::string, StyleValue>>& constants, PaneStyle* style,
                   std::string* error) {
    // The map is for lookup by name; a name that occurs twice in the constants counts once.
    const std::map<std::string, StyleValue> values(constants.begin(), constants.end());
    const struct {
        const char* name;
        uint32_t* value;
    } colours[] = {
        {"face", &style->face},         {"faceLight", &style->faceLight},     {"faceDark", &style->faceDark},
        {"edge", &style->edge},         {"edgeDark", &style->edgeDark},       {"accent", &style->accent},
        {"accentLight", &style->accentLight}, {"field", &style->field},       {"textOnAccent", &style->textOnAccent},
        {"shadowColour", &style->shadowColour},
    };
    // The table's order decides which missing name is reported. Fields read before a failure keep
    // their new values, so a style must not be used after a false result.
    for (const auto& colour : colours) {
        if (ReadColour(values, colour.name, colour.value)) continue;
        *error = std::string("the style has no colour ") + colour.name;
        return false;
    }
    // Whole-pixel sizes are read as doubles first, because ReadNumber writes doubles, and are cut
    // to integers below: 22.9 becomes 22. ReadNumber's limit keeps those conversions within range.
    double sizes[7] = {};
    double dialArea[2] = {};
    const struct {
        const char* name;
        double* value;
    } numbers[] = {
        {"radius", &style->radius},        {"buttonRadius", &style->buttonRadius}, {"edgeWidth", &style->edgeWidth},
        {"shadowBlur", &style->shadowBlur}, {"shadowY", &style->shadowY},         {"buttonHeight", &sizes[0]},
        {"fieldHeight", &sizes[1]},         {"trackHeight", &sizes[2]},           {"checkSize", &sizes[3]},
        {"roundSize", &sizes[4]},          {"dialAreaWidth", &dialArea[0]},      {"dialAreaHeight", &dialArea[1]},
    };
    for (const auto& number : numbers) {
        if (ReadNumber(values, number.name, number.value)) continue;
        *error = std::string("the style has no number ") + number.name;
        return false;
    }
    style->buttonHeight = static_cast<int32_t>(sizes[0]);
    style->fieldHeight = static_cast<int32_t>(sizes[1]);
    style->trackHeight = static_cast<int32_t>(sizes[2]);
    style->checkSize = static_cast<int32_t>(sizes[3]);
    style->roundSize = static_cast<int32_t>(sizes[4]);
    style->dialAreaWidth = static_cast<int32_t>(dialArea[0]);
    style->dialAreaHeight = static_cast<int32_t>(dialArea[1]);
    // Tested after the cut, so 3.9 fails as 3. The helpers rely on this minimum: a track or round
    // button of 2 pixels would come down to a radius of 0.
    if (style->buttonHeight < 4 || style->fieldHeight < 4 || style->trackHeight < 4 || style->checkSize < 4 ||
        style->roundSize < 4 || style->dialAreaWidth < 4 || style->dialAreaHeight < 4) {
        *error = "the style's sizes are 4 pixels at least";
        return false;
    }
    return true;
}

// The popup menus' submenu arrow (pointing right, or left) and the tick of a checked
// item, in the text colour of a menu.
PanePicture MenuArrow(const PaneStyle& s, const char* file, bool left) {
    PanePicture out{file, Picture(8, 10)};
    // The two arrows mirror each other about x = 4, the middle of the picture.
    out.picture.Fill(Shape(left ? "M 7 1 L 2 5 L 7 9" : "M 1 1 L 6 5 L 1 9"), s.edgeDark);
    return out;
}

PanePicture MenuTick(const PaneStyle& s) {
    PanePicture out{"menu-tick.png", Picture(12, 12)};
    out.picture.Fill(Shape("M 1.5 6.5 L 3 5 L 5 7.2 L 9.8 2 L 11 3.4 L 5 10"), s.edgeDark);
    return out;
}

// A paper grain: grey value noise that repeats across the picture's edges, summed over
// octaves from a lattice of `cells` cells.
PanePicture Grain(const char* file, int32_t size, int32_t cells, int32_t octaves, uint32_t seed, int32_t low) {
    PanePicture out{file, Picture(size, size)};
    // Hashes a lattice point and the seed to a value from 0 to 1, so a seed gives the same grain
    // on every run. Wrapping the indices by the period is what makes the picture repeat: with 32
    // cells on 128 pixels, x = 127 lies in cell 31, whose right neighbour 32 wraps to 0, the point
    // the next tile starts with.
    const auto lattice = [seed](int32_t i, int32_t j, int32_t period) {
        uint32_t h = seed ^ (static_cast<uint32_t>((i % period + period) % period) * 0x9E3779B1u);
        h ^= static_cast<uint32_t>((j % period + period) % period) * 0x85EBCA77u;
        h ^= h >> 15;
        h *= 0x2C1B3C6Du;
        h ^= h >> 12;
        return static_cast<double>(h & 0xFFFF) / 65535.0;
    };
    // The curve is flat at 0 and 1, so neighbouring cells meet without a visible crease.
    const auto smooth = [](double t) { return t * t * (3 - 2 * t); };
    for (int32_t y = 0; y < size; ++y)
        for (int32_t x = 0; x < size; ++x) {
            double sum = 0, weight = 0, amplitude = 1;
            int32_t period = cells;
            // Each octave doubles the cells and halves the strength. The period stays a whole
            // number of cells across the picture, so the sum repeats as well.
            for (int32_t o = 0; o < octaves; ++o, period *= 2, amplitude *= 0.5) {
                const double fx = static_cast<double>(x) * period / size;
                const double fy = static_cast<double>(y) * period / size;
                const auto i = static_cast<int32_t>(fx);
                const auto j = static_cast<int32_t>(fy);
                const double tx = smooth(fx - i), ty = smooth(fy - j);
                const double top = lattice(i, j, period) * (1 - tx) + lattice(i + 1, j, period) * tx;
                const double bottom = lattice(i, j + 1, period) * (1 - tx) + lattice(i + 1, j + 1, period) * tx;
                sum += amplitude * (top * (1 - ty) + bottom * ty);
                // Dividing by the summed weights brings the noise back to 0 to 1 whatever the
                // octave count. Four octaves weigh 1.875; with `low` 190 a result of 0.5 gives
                // 222.5, stored as grey 222.
                weight += amplitude;
            }
            // The paper's light tops at 255, its valleys at `low`.
            const auto grey = static_cast<uint32_t>(std::clamp(low + sum / weight * (255.0 - low), 0.0, 255.0));
            out.picture.Set(x, y, 0xFF000000u | (grey << 16) | (grey << 8) | grey);
        }
    return out;
}

// A scroll bar's groove, 10 wide, stretched three-part down a track; the ends hold the
// rounding.
PanePicture ScrollTrack(const PaneStyle& s) {
    constexpr int32_t kWidth = 10;
    constexpr int32_t kHeight = 18;
    PanePicture out{"scroll-track.png", Picture(kWidth, kHeight)};
    // The groove is 6 wide with 2 clear pixels on either side, so radius 3 rounds its ends fully.
    // A third of the height is 6, which holds that rounding.
    DrawFace(out.picture, 2, 0, kWidth - 2, kHeight, 3, s.faceDark, s.face, s.edge, s.edgeWidth);
    return out;
}

// The stencil picker's ruler entry: a short ruler with its ticks.
PanePicture RulerPreview(const PaneStyle& s) {
    PanePicture out{"picker-ruler.png", Picture(64, 24)};
    DrawFace(out.picture, 1, 4, 63, 20, 2, s.faceLight, s.face, s.edgeDark, s.edgeWidth);
    std::string ticks;
    for (int32_t x = 6; x < 60; x += 4) {
        // Every fourth tick is long: those at 6, 22, 38 and 54 run from y 5 to 13, the others to
        // 9.
        const double length = (x - 6) % 16 == 0 ? 8 : 4;
        // Each tick is its own closed box, one pixel wide. The trailing space keeps it apart from
        // the next "M", so one fill draws them all.
        ticks += "M " + std::to_string(x) + " 5 L " + std::to_string(x + 1) + " 5 L " + std::to_string(x + 1) + " " +
                 std::to_string(5 + length) + " L " + std::to_string(x) + " " + std::to_string(5 + length) + " ";
    }
    out.picture.Fill(Shape(ticks), s.edgeDark);
    return out;
}

std::vector<PanePicture> DrawPanePictures(const PaneStyle& style) {
    std::vector<PanePicture> pictures;
    pictures.push_back(PanelFrame(style));
    pictures.push_back(FieldFrame(style));
    pictures.push_back(ButtonFace(style, "button-normal.png", false));
    pictures.push_back(ButtonFace(style, "button-lit.png", true));
    pictures.push_back(RoundFace(style, "round-normal.png", false));
    pictures.push_back(RoundFace(style, "round-lit.png", true));
    pictures.push_back(Track(style));
    pictures.push_back(Knob(style, "knob-normal.png", false));
    pictures.push_back(Knob(style, "knob-lit.png", true));
    pictures.push_back(CheckMark(style, "check-off.png", false));
    pictures.push_back(CheckMark(style, "check-on.png", true));
    pictures.push_back(MenuArrow(style, "menu-arrow-right.png", false));
    pictures.push_back(MenuArrow(style, "menu-arrow-left.png", true));
    pictures.push_back(MenuTick(style));
    // From fine to rough the first octave's cells grow from 4 to 8 to 16 pixels and the darkest
    // grey falls from 236 to 190. The octave counts are matched so that each grain ends at 64
    // cells, two pixels apiece.
    pictures.push_back(Grain("grain-fine.png", 128, 32, 2, 0x51A7u, 236));
    pictures.push_back(Grain("grain-medium.png", 128, 16, 3, 0x7C31u, 216));
    pictures.push_back(Grain("grain-rough.png", 128, 8, 4, 0x2E95u, 190));
    pictures.push_back(ScrollTrack(style));
    pictures.push_back(RulerPreview(style));
    // The remaining groups are drawn elsewhere and their pictures are moved in, not copied.
    // DrawCustomPickers is not called here, so its pictures have to be asked for separately.
    for (PanePicture& icon : DrawDialIcons(style)) pictures.push_back(std::move(icon));
    for (PanePicture& colour : DrawColourPictures(style)) pictures.push_back(std::move(colour));
    for (PanePicture& bar : DrawMenuBarPictures(style)) pictures.push_back(std::move(bar));
    for (PanePicture& part : DrawToolPanePictures(style)) pictures.push_back(std::move(part));
    for (PanePicture& notice : DrawNoticePictures(style)) pictures.push_back(std::move(notice));
    for (PanePicture& picture : DrawUpdatePictures(style)) pictures.push_back(std::move(picture));
    for (PanePicture& part : DrawToolboxPictures(style)) pictures.push_back(std::move(part));
    for (PanePicture& part : DrawSwatchPictures(style)) pictures.push_back(std::move(part));
    for (PanePicture& part : DrawLayerPictures(style)) pictures.push_back(std::move(part));
    return pictures;
}

}  // namespace skin
