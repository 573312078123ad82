// The backdrop's background (colour, tiled image and a linear, vertical or circular
// gradient over them) and its data block.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "framework/core/base/zError.h"
#include "framework/core/resource/zResourceFile.h"
#include "framework/core/stream/zCMemFile.h"
#include "framework/imagefiles/gradient/CGradient.h"
#include "framework/imaging/image/CImNav.h"
#include "framework/imaging/image/CImage.h"
#include "framework/widgets/backdrop/CBackdrop.h"
#include "framework/widgets/factory/CWidgetConstructor.h"
#include "framework/widgets/widget/WidgetData.h"

namespace {

// Rounds half away from zero to a 32-bit integer.
int32_t RoundAway(double v) { return ClampToInt32(v < 0 ? std::ceil(v - 0.5) : std::floor(v + 0.5)); }

// Both callers can overshoot the gradient table, through rounding or for pixels outside the
// bounds, so an index below 0 takes entry 0 and one above 4095 takes entry 4095.
int32_t ClampIndex(int64_t index) { return index < 0 ? 0 : index > 4095 ? 4095 : int32_t(index); }

// The background pixel s moved toward the gradient colour c at opacity o.
CPixel MixGradient(CPixel s, CPixel c, int32_t o) {
    // The weight is the gradient colour's own alpha scaled by (o + 1) / 256. With o from 0 to 255
    // the product fits in 32 bits. An opaque colour at o = 200 gives a = 200; at o = 255 the alpha
    // comes through unchanged.
    const uint32_t a = (((c >> 8) * uint32_t(o + 1)) >> 24) & 0xFF;
    if (a == 0) return s;
    if (a == 255) return c | 0xFF000000u;
    // Red and blue are mixed in one multiplication, in lanes 16 bits apart. A negative difference
    // borrows across the lanes and wraps, which the final mask and the unsigned arithmetic absorb.
    // The 1 added to each lane offsets the loss from dividing by 256 instead of 255: blue 80
    // toward 200 at a = 200 gives 80 + (121 * 200 >> 8) = 174.
    const uint32_t rb = ((s & 0xFF00FFu) + ((a * ((c & 0xFF00FFu) - (s & 0xFF00FFu) + 0x10001u)) >> 8)) & 0xFF00FFu;
    // Green stays in bits 8 to 15, so the product already has the right scale and needs no shift:
    // 48 toward 200 at a = 200 gives (48 * 256 + 153 * 200) >> 8 = 167.
    const uint32_t g = ((s & 0xFF00FF00u) + ((((c >> 8) & 0xFF) - ((s >> 8) & 0xFF) + 1) * a)) & 0xFF00FF00u;
    // A partial mix keeps the background pixel's alpha, while a weight of 255 above returns an
    // opaque pixel.
    return (s & 0xFF000000u) | (rb & 0x00FF00FFu) | (g & 0x0000FF00u);
}

}  // namespace

// Each pixel starts as the background colour or, with a valid image, as the tile pixel in its
// place; the gradient is then mixed over it. Whatever depends only on the size and the gradient
// settings is worked out once, before the loops.
zResult CBackdrop::Draw(const zCRect& area, CImage* target, int32_t) {
    const CPixel base = backgroundColour | 0xFF000000u;
    // The table is sampled directly further down, so a pending change must be built into it first.
    if (gradient && gradient->dirty) gradient->BuildTable();
    CImNav nav(target, &area);
    if (!nav.valid || !nav.first) return kOutOfMemory;
    const int32_t w = GetWidth();
    const int32_t h = GetHeight();
    const bool useGradient = gradient && gradientOpacity != 0;
    // Geometry: the circular centre and scale, or the linear 16.16 steps.
    int32_t cx = 0, cy = 0, dx = 0, dy = 0, linearBase = 0;
    float scale = 0.0f;
    // At angle 0 the colour depends on the row alone and is looked up once per row. The circular
    // flag takes precedence over any angle.
    const bool vertical = !circular && gradientAngle == 0.0f;
    if (useGradient && circular) {
        cx = RoundAway(double(w) * gradientCentreX);
        cy = RoundAway(double(h) * gradientCentreY);
        // The larger share of the width, and likewise of the height, leads to the corner farthest
        // from the centre. Scaling by that distance puts the corner on entry 4095: 400 by 300 with
        // the centre at 0.5, 0.5 gives a distance of 250 and a scale of 16.38.
        const float fx = gradientCentreX > 0.5f ? gradientCentreX : 1.0f - gradientCentreX;
        const float fy = gradientCentreY > 0.5f ? gradientCentreY : 1.0f - gradientCentreY;
        const float sum = (float(w) * fx) * (float(w) * fx) + (float(h) * fy) * (float(h) * fy);
        scale = float(4095.0 / std::sqrt(double(sum)));
    } else if (useGradient && !vertical) {
        // The angle is stored in turns, so 0.25 is a quarter turn.
        const float theta = gradientAngle * 6.2831855f;
        const float s = std::sin(theta);
        const float c = std::cos(theta);
        // This is the extent of the whole rectangle along the gradient's direction, so that the
        // table spans it from one end to the other at any angle.
        const float length = std::fabs(float(h) * c) + std::fabs(float(w) * s);
        dx = RoundAway(double(-s / length) * 65535.0 * 4095.0);
        dy = RoundAway(double(c / length) * 65535.0 * 4095.0);
        // The offset puts the rectangle's centre on entry 2047, the middle of the table. For 100
        // by 100 at angle 0.25, dx is -2683658 and dy is 0: column 0 reads entry 4094 and column
        // 99 entry 40, so the table runs from right to left.
        linearBase = int32_t(-(int64_t(dx) * w / 2) - (int64_t(dy) * h / 2) + 134180865);
    }
    // Pixel positions are counted from the target's origin, not from the painted area's corner, so
    // tiles and gradient stay in place when only part of the backdrop is redrawn.
    const int32_t left = nav.rect.left - target->originX;
    const int32_t top = nav.rect.top - target->originY;
    CImNav* tile = nullptr;
    CImNav tileNav(backgroundImage && backgroundImage->valid ? backgroundImage : nullptr, nullptr);
    if (backgroundImage && backgroundImage->valid) {
        // The image's width and height become divisors in the loops. An image without area ends
        // the call here, with the target left as it was.
        if (backgroundImage->width <= 0 || backgroundImage->height <= 0) return kSuccess;
        if (!tileNav.valid || !tileNav.first) return kOutOfMemory;
        tile = &tileNav;
    }
    if (!tile && !useGradient) {
        // The plain background colour.
        for (int32_t row = 0; row < nav.height; ++row) std::fill_n(nav.Row(row), nav.width, base);
        return kSuccess;
    }
    for (int32_t row = 0; row < nav.height; ++row) {
        CPixel* out = nav.Row(row);
        const int32_t y = top + row;
        const CPixel* tileRow = nullptr;
        if (tile) {
            int32_t ty = y % tile->height;
            // The remainder of a negative position is negative in C++; adding the height keeps the
            // pattern continuous: row -3 of a 16-row tile becomes row 13.
            if (ty < 0) ty += tile->height;
            tileRow = tile->Row(ty);
        }
        // Rows outside the bounds take the nearer end.
        const int32_t gradientRow = y < 0 ? 0 : y >= h ? h - 1 : y;
        const CPixel rowColour = useGradient && vertical ? gradient->GetColourAt(gradientRow, h) : 0;
        for (int32_t col = 0; col < nav.width; ++col) {
            const int32_t x = left + col;
            CPixel s = base;
            if (tileRow) {
                int32_t tx = x % tile->width;
                if (tx < 0) tx += tile->width;
                s = tileRow[tx];
            }
            if (!useGradient) {
                out[col] = s;
                continue;
            }
            CPixel c = rowColour;
            if (circular) {
                const double ddx = double(x - cx);
                const double ddy = double(y - cy);
                c = gradient->table[ClampIndex(std::llround(std::sqrt(ddx * ddx + ddy * ddy) * double(scale)))];
            } else if (!vertical) {
                // The sum is 16.16 fixed point in 64 bits, so large coordinates cannot overflow
                // it. Positions before the start turn negative and are clamped to entry 0.
                const int64_t position = int64_t(dy) * y + int64_t(dx) * x + linearBase;
                c = gradient->table[ClampIndex(position >> 16)];
            }
            out[col] = MixGradient(s, c, gradientOpacity);
        }
    }
    return kSuccess;
}

zResult CBackdrop::SetBackgroundColour(const CPixel& colour, int32_t redraw) {
    // The colour is stored as given and made opaque only in Draw. It stays changed even when the
    // invalidation fails.
    backgroundColour = colour;
    return InvalidateBounds(redraw);
}

namespace {

// The text has the form name|x,y: "arrow|4,2" lists the name "arrow" with the hot spot (4, 2).
// Names and hot spots go into two arrays that ReadData pairs by index, so each record must add to
// both.
zResult ParseCursor(zCMemFile* stream, CBackdrop::CBWidgetDataHolder* holder) {
    zCString text;
    zResult result = ReadChunkText(stream, &text);
    if (result != kSuccess) {
        ReportError(kResourceReadError, "Backdrop curs.");
        return result;
    }
    const int32_t bar = text.Find(zCString("|"));
    if (bar < 0) {
        ReportError(kResourceReadError, "Backdrop curs.");
        return kGenericFailure;
    }
    if ((result = holder->cursorNames.Add(text.Left(bar))) != kSuccess) return result;
    const zCString spot = text.Mid(bar + 1);
    const int32_t comma = spot.Find(zCString(","));
    if (comma < 0) {
        ReportError(kResourceReadError, "Backdrop curs.");
        return kGenericFailure;
    }
    auto number = [](const zCString& part) {
        std::string bytes;
        for (int32_t i = 0; i < part.Length(); ++i) {
            const char16_t unit = part.Data()[i];
            // atof needs plain bytes. A character outside ASCII becomes a question mark, which
            // ends the number there; text that does not begin with a number yields 0.
            bytes += unit < 128 ? char(unit) : '?';
        }
        return ClampToInt32(std::atof(bytes.c_str()));
    };
    return holder->cursorHotSpots.Add(zCPoint(number(spot.Left(comma)), number(spot.Mid(comma + 1))));
}

}  // namespace

zResult CBackdrop::ParseChunk(CWidget* widget, CChunkTag tag, zCMemFile* stream, CWidgetDataHolder* base) {
    // Neither cast is checked: the function must be given a backdrop and a CBWidgetDataHolder, as
    // ReadData does. Plain values go straight into the backdrop, while resource names wait in the
    // holder until ReadData loads them.
    auto* self = static_cast<CBackdrop*>(widget);
    auto* holder = static_cast<CBWidgetDataHolder*>(base);
    zResult result = kSuccess;
    const char* message = nullptr;
    int32_t value = 0;
    if (tag == WidgetTag("colr")) {
        message = "Backdrop colr.";
        // Reading through a local leaves the current colour untouched when the read fails.
        if ((result = ReadChunkI32(stream, &value)) == kSuccess) self->backgroundColour = CPixel(value);
    } else if (tag == WidgetTag("grop")) {
        message = "Backdrop grop.";
        result = ReadChunkI32(stream, &self->gradientOpacity);
    } else if (tag == WidgetTag("gran")) {
        message = "Backdrop gran.";
        result = ReadChunkFloat(stream, &self->gradientAngle);
    } else if (tag == WidgetTag("grcx") || tag == WidgetTag("grcy") || tag == WidgetTag("grac")) {
        if (tag == WidgetTag("grcx")) {
            message = "Backdrop grcx.";
            result = ReadChunkFloat(stream, &self->gradientCentreX);
        } else if (tag == WidgetTag("grcy")) {
            message = "Backdrop grcy.";
            result = ReadChunkFloat(stream, &self->gradientCentreY);
        } else {
            message = "Backdrop grac.";
            result = ReadChunkFlag(stream, &self->circular);
        }
        // repainting is best effort: a missed mark is redrawn with the next change
        if (result == kSuccess && self->gradient) (void)self->InvalidateBounds(0);
    } else if (tag == WidgetTag("whsb")) {
        message = "Backdrop whsb.";
        if ((result = ReadChunkI32(stream, &value)) == kSuccess) self->whsb = value != 0 ? 1 : 0;
    } else if (tag == WidgetTag("fscr")) {
        message = "Backdrop fscr.";
        result = ReadChunkFlag(stream, &holder->fullScreen);
    } else if (tag == WidgetTag("grad")) {
        message = "Backdrop grad.";
        result = ReadChunkText(stream, &holder->gradientName);
    } else if (tag == WidgetTag("imag")) {
        message = "Backdrop imag.";
        result = ReadChunkText(stream, &holder->imageName);
    } else if (tag == WidgetTag("dcur")) {
        message = "Backdrop dcur.";
        result = ReadChunkText(stream, &holder->defaultCursorName);
    } else if (tag == WidgetTag("curs")) {
        // ParseCursor reports its own format errors, so its result bypasses the shared report
        // below.
        return ParseCursor(stream, holder);
    } else {
        return CWidget::ParseChunk(widget, tag, stream, base);
    }
    if (result != kSuccess) ReportError(kResourceReadError, message);
    return result;
}

CBackdrop* CBackdrop::CreateFromRes(uint32_t id, zCStream* file, zCResourceDirectory* directory) {
    return CreateLoadedWith<CBackdrop>([&](CBackdrop& loaded) { return loaded.LoadFromRes(id, file, directory); });
}

CBackdrop* CBackdrop::CreateFromResByName(const zCString& name, zCStream* file, zCResourceDirectory* directory) {
    return CreateLoadedWith<CBackdrop>(
        [&](CBackdrop& loaded) { return loaded.LoadFromResByName(name, file, directory); });
}

zResult CBackdrop::ReadData(zCStream* stream) {
    static const BlockMessages kMessages = {
        "Error reading backdrop data block size.",  "Error setting backdrop memfile size",
        "Error reading backdrop data block.",       "Error rewinding backdrop data block.",
        "Error reading backdrop data chunk type.",  "Error parsing backdrop data chunk type.",
    };
    CBWidgetDataHolder holder;
    // The chunks come first because everything after them works from the holder they fill. Each
    // later step returns at its first failure and leaves what was already loaded in the backdrop.
    zResult result = ReadChunks(stream, &holder, &CBackdrop::ParseChunk, kMessages);
    if (result != kSuccess) return result;
    if ((result = CreateChildren(&holder, stream)) != kSuccess) {
        ReportError(kCreateObjectError, "Error constructing backdrop hierarchy.");
        return result;
    }
    if (holder.imageName.Length() > 0) {
        CImage* image = CImage::CreateFromResByName(holder.imageName, stream, nullptr);
        if (!image) {
            ReportError(kCreateObjectError, "Backdrop image load failed!");
            return kResourceReadError;
        }
        // The old image is replaced only once the new one has loaded, so a failed load keeps it. A
        // held image is not deleted here; the gradient below follows the same rule.
        if (backgroundImage && !backgroundImage->held) delete backgroundImage;
        backgroundImage = image;
    }
    if (holder.gradientName.Length() > 0) {
        CGradient* loaded = CGradient::CreateFromResByName(holder.gradientName, nullptr, nullptr);
        if (!loaded) {
            ReportError(kCreateObjectError, "Backdrop gradient load failed!");
            return kResourceReadError;
        }
        if (gradient && !gradient->held) delete gradient;
        gradient = loaded;
    }
    for (int32_t i = 0; i < holder.cursorNames.size; ++i) {
        CWidgetConstructor factory;
        CWidget* cursor = factory.CreateByName(holder.cursorNames.data[i], nullptr);
        if (!cursor) {
            ReportError(kCreateObjectError, "Backdrop cursor create failed!");
            return kResourceReadError;
        }
        // A name without a matching hot spot gets a default point instead of a read past the end
        // of the array.
        const zCPoint spot = i < holder.cursorHotSpots.size ? holder.cursorHotSpots.data[i] : zCPoint();
        if (AddCursor(cursor, spot) != kSuccess) {
            ReportError(kCreateObjectError, "Backdrop cursor store failed!");
            return kResourceReadError;
        }
    }
    // The default is looked up by name in the cursor list, so this must follow the loop that fills
    // it.
    if (holder.defaultCursorName.Length() > 0 && SelectCursorByName(holder.defaultCursorName) != kSuccess) {
        ReportError(kBadParameter, "Backdrop default cursor init failed!");
        return kResourceReadError;
    }
    if (holder.fullScreen) {
        // Being set last, these values replace any layout size that loading the record has left.
        layout.width = 10000.0f;
        layout.height = 10000.0f;
    }
    return kSuccess;
}
