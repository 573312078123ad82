#pragma once
// The smudge's accumulator: weighted source cells gathered around a point, then mixed
// with the destination cell in proportion to the paint each side holds. Unlike
// CPaintCellAccum it averages `amount` per sample, not per alpha, and carries the
// wetness of what it gathered.

#include <cstdint>

#include "app/paint/cell/CPaintCell.h"

struct CSmudgeAccum {
    float weight = 0;  // sum of alpha x weight; after Normalise the mean alpha
    float red = 0;
    float green = 0;
    float blue = 0;
    float amount = 0;
    float gloss = 0;
    float sheen = 0;
    float count = 0;  // sum of weights; 0 after Normalise
    int32_t wet = 0;

    // Adds a source cell with weight w; a transparent cell only dilutes.
    void Add(const CPaintCell& c, float w);
    // Mixes the destination's paint into what was gathered.
    void MixWithCell(const CPaintCell& d);
    // Sums to averages (colour by alpha, the rest by count); count becomes 0.
    void Normalise();
    // On a normalised accumulator: the whole cell, wet when any wet paint took part or
    // the amount is above 6.
    void ToPaintCell(CPaintCell& cell) const;
};

static_assert(sizeof(CSmudgeAccum) == 36, "a smudge accumulator is nine words");
