/*
 * Averages smudged paint in floating point. Add gathers weighted cells, MixWithCell brings in the
 * destination, Normalise turns the sums into averages and ToPaintCell rounds them into a cell; the
 * calls have to come in that order. Colour is weighted by alpha as well as by sample weight, so
 * faint cells tint the result less.
 */
#include "app/tools/smudge/CSmudgeAccum.h"

#include <algorithm>

#include "framework/core/math/zMath.h"

namespace {

float Channel(uint32_t colour, int shift) { return static_cast<float>((colour >> shift) & 0xFF); }

// The share of the side holding less paint: k is the ratio of the larger amount to
// the smaller one.
float Share(float k) { return k >= 2.99999f ? 0.99999666f : k / 3; }

}  // namespace

void CSmudgeAccum::Add(const CPaintCell& c, float w) {
    const float a = static_cast<float>(c.colour >> 24) * w;
    // Without alpha the cell's amount, gloss, sheen and wetness are left out as well; only count
    // grows, which lowers the averages.
    if (a == 0) {
        count += w;
        return;
    }
    weight += a;
    red += Channel(c.colour, 16) * a;
    green += Channel(c.colour, 8) * a;
    blue += Channel(c.colour, 0) * a;
    amount += static_cast<float>(c.amount) * w;
    gloss += static_cast<float>(c.gloss) * w;
    sheen += static_cast<float>(c.sheen) * w;
    if (c.wetness != 0) wet = 1;
    count += w;
}

void CSmudgeAccum::MixWithCell(const CPaintCell& d) {
    const auto A = static_cast<float>(d.amount);
    const float n = count;
    const float m = n != 0 ? amount / n : 0;
    const float i = n != 0 ? 1 / n : 0;
    const float alpha = Channel(d.colour, 24);
    const float dr = Channel(d.colour, 16);
    const float dg = Channel(d.colour, 8);
    const float db = Channel(d.colour, 0);
    if (d.wetness != 0) wet = 1;
    const auto addWhole = [&] {
        if (alpha != 0) {
            weight += alpha;
            red += dr * alpha;
            green += dg * alpha;
            blue += db * alpha;
            gloss += static_cast<float>(d.gloss);
            sheen += static_cast<float>(d.sheen);
            amount += A;
        }
        count = n + 1;
    };
    if (A > m && m > 1 && weight > 0.00001f) {
        // The destination holds more paint: the gathered colour moves toward it.
        const float t = Share(A / m);
        // The sums are taken back to averages, moved by t and scaled up by the new weight. A = 150
        // against m = 100 gives t = 0.5; from three times the amount on, the destination's colour
        // takes over almost wholly. addWhole then adds the destination as one more sample.
        const float old = weight;
        weight = ((alpha - i * old) * t + i * old) * n;
        if (alpha != 0) {
            red = (red / old + (dr - red / old) * t) * weight;
            green = (green / old + (dg - green / old) * t) * weight;
            blue = (blue / old + (db - blue / old) * t) * weight;
        } else {
            red *= weight / old;
            green *= weight / old;
            blue *= weight / old;
        }
        gloss = (i * gloss + (static_cast<float>(d.gloss) - i * gloss) * t) * n;
        sheen = (i * sheen + (static_cast<float>(d.sheen) - i * sheen) * t) * n;
        addWhole();
        return;
    }
    if (m > A && A > 1 && weight > 0.00001f) {
        // The gathered paint holds more: the destination moves toward it.
        const float t = 1 - Share(m / A);
        const float a2 = (alpha - i * weight) * t + i * weight;
        if (a2 != 0) {
            const float k = a2 * (n + 1);
            red = (red / weight + (dr - red / weight) * t) * k;
            green = (green / weight + (dg - green / weight) * t) * k;
            blue = (blue / weight + (db - blue / weight) * t) * k;
            weight = k;
            amount += A;
        } else {
            weight = 0;
        }
        gloss = (i * gloss + (static_cast<float>(d.gloss) - i * gloss) * t) * (n + 1);
        sheen = (i * sheen + (static_cast<float>(d.sheen) - i * sheen) * t) * (n + 1);
        count = n + 1;
        return;
    }
    // Equal amounts, or a side with hardly any paint, give a plain average in which the
    // destination weighs 1.
    addWhole();
}

void CSmudgeAccum::Normalise() {
    if (weight != 0 && count != 0) {
        // The colours have to be divided before weight itself becomes the mean alpha. The count of
        // 0 left at the end makes a second call do nothing.
        red /= weight;
        green /= weight;
        blue /= weight;
        weight /= count;
        amount /= count;
        gloss /= count;
        sheen /= count;
    }
    count = 0;
}

void CSmudgeAccum::ToPaintCell(CPaintCell& cell) const {
    const auto byte = [](float v) { return static_cast<uint32_t>(RoundHalfAway(v)) & 255; };
    const int32_t a = std::clamp(RoundHalfAway(weight), 0, 255);
    // Alpha and amount are clamped; the other channels are only masked, which relies on them being
    // averages of bytes.
    cell.colour = (static_cast<uint32_t>(a) << 24) | (byte(red) << 16) | (byte(green) << 8) | byte(blue);
    const int32_t am = std::clamp(RoundHalfAway(amount), 0, 65535);
    cell.amount = static_cast<uint16_t>(am);
    cell.gloss = static_cast<uint8_t>(byte(gloss));
    cell.sheen = static_cast<uint8_t>(byte(sheen));
    cell.wetness = wet != 0 || am > 6 ? 65535 : 0;
}
