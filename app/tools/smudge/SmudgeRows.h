#pragma once
// The vector form of one smudge dab row: every cell's gathering, mixing, normalising
// and rounding done as CSmudgeAccum does them (Add of the four corners, MixWithCell,
// Normalise, ToPaintCell), each lane computing every case of the mix and picking its
// own by masks. The cells arrive as one float array per field, so a lane reads its
// corners by index; CSmudgeAccum stays the reference the form is held against.

#include <cstdint>
#include <vector>

#include "app/paint/cell/CPaintCell.h"
#include "app/paint/map/CPaintCellNav.h"

// A row of cells, one array per field, padded so that a vector step may read past the
// last cell. present is 0 for a cell in a missing tile, which the gathering skips.
struct SmudgeCellRow {
    // Room for `cells` cells and the padding.
    void Reserve(int32_t cells);
    // Cell i from c (null: missing).
    void Set(int32_t i, const CPaintCell* c);
    // Cells at.. from n contiguous cells (null: n missing ones).
    void SetSpan(int32_t at, const CPaintCell* cells, int32_t n);
    // Cells 0..n-1 from row y through nav, starting at column x; columns outside
    // 0..width-1 take the nearest one inside, so x + n - 1 >= 0 and x < width.
    void ReadClamped(CPaintCellNav& nav, int32_t x, int32_t y, int32_t n, int32_t width);
    // Cell `to` becomes a copy of cell `from`.
    void Copy(int32_t from, int32_t to);
    // Clears the padding after `cells` cells.
    void ClearFrom(int32_t cells);

    std::vector<float> present, alpha, red, green, blue, amount, gloss, sheen, wet;
};

// The cells a row makes, and whether each is written (inside the dab and gathered).
struct SmudgeRowOut {
    void Reserve(int32_t cells);
    std::vector<uint32_t> colour, amount, gloss, sheen, wetness, write;
};

// One row: cell c gathers top[c], top[c + 1], bottom[c], bottom[c + 1] with the
// bilinear weights times strength x falloff(d2), d2 = ((c + x0) / radius)^2 + dy^2,
// and mixes dest[c] in.
struct SmudgeRowJob {
    const SmudgeCellRow* top = nullptr;
    const SmudgeCellRow* bottom = nullptr;
    const SmudgeCellRow* dest = nullptr;
    int32_t count = 0;
    float x0 = 0, dy = 0, radius = 1, strength = 0;
    float w00 = 0, w10 = 0, w01 = 0, w11 = 0;
    const float* falloff = nullptr;
    SmudgeRowOut* out = nullptr;
};

// Lanes a row form may run past the last cell; the arrays hold this many more cells.
constexpr int32_t kSmudgeRowPad = 16;

using SmudgeRowFn = void (*)(const SmudgeRowJob& job);

// The vector row form the processor can run, or null (then the scalar loop runs).
SmudgeRowFn FindSmudgeRow();

namespace smudge_rows_detail {
void SmudgeRowAvx2(const SmudgeRowJob& job);
}  // namespace smudge_rows_detail
