/*
 * Prepares the data around a vector smudge row: cells are unpacked into one float array per field,
 * and integer arrays are sized for the result. Reserve has to come first, because the filling
 * methods index the arrays without growing them. ReadClamped walks the map tile by tile through
 * SetSpan and uses Copy for columns beyond the map's edge, while ClearFrom turns the padding into
 * missing cells. FindSmudgeRow selects the function that consumes these arrays.
 */
#include "app/tools/smudge/SmudgeRows.h"

#include <algorithm>

#include "framework/imaging/pixel/SimdLevel.h"

void SmudgeCellRow::Reserve(int32_t cells) {
    const auto n = static_cast<size_t>(cells + kSmudgeRowPad);
    // The nine arrays are sized together, so present speaks for the rest. Growing zeroes them, so
    // cells filled earlier do not survive it.
    if (present.size() >= n) return;
    for (std::vector<float>* v : {&present, &alpha, &red, &green, &blue, &amount, &gloss, &sheen, &wet})
        v->assign(n, 0.0f);
}

void SmudgeCellRow::Set(int32_t i, const CPaintCell* c) {
    const auto k = static_cast<size_t>(i);
    if (!c) {
        present[k] = alpha[k] = red[k] = green[k] = blue[k] = amount[k] = gloss[k] = sheen[k] = wet[k] = 0;
        return;
    }
    present[k] = 1;
    alpha[k] = static_cast<float>(c->colour >> 24);
    red[k] = static_cast<float>((c->colour >> 16) & 0xFF);
    green[k] = static_cast<float>((c->colour >> 8) & 0xFF);
    blue[k] = static_cast<float>(c->colour & 0xFF);
    amount[k] = static_cast<float>(c->amount);
    gloss[k] = static_cast<float>(c->gloss);
    sheen[k] = static_cast<float>(c->sheen);
    wet[k] = c->wetness != 0 ? 1.0f : 0.0f;
}

void SmudgeCellRow::SetSpan(int32_t at, const CPaintCell* cells, int32_t n) {
    float* const fields[] = {present.data() + at, alpha.data() + at, red.data() + at,
                             green.data() + at,   blue.data() + at,  amount.data() + at,
                             gloss.data() + at,   sheen.data() + at, wet.data() + at};
    if (!cells) {
        for (float* f : fields) std::fill(f, f + n, 0.0f);
        return;
    }
    for (int32_t i = 0; i < n; ++i) {
        const CPaintCell& c = cells[i];
        fields[0][i] = 1;
        fields[1][i] = static_cast<float>(c.colour >> 24);
        fields[2][i] = static_cast<float>((c.colour >> 16) & 0xFF);
        fields[3][i] = static_cast<float>((c.colour >> 8) & 0xFF);
        fields[4][i] = static_cast<float>(c.colour & 0xFF);
        fields[5][i] = static_cast<float>(c.amount);
        fields[6][i] = static_cast<float>(c.gloss);
        fields[7][i] = static_cast<float>(c.sheen);
        fields[8][i] = c.wetness != 0 ? 1.0f : 0.0f;
    }
}

void SmudgeCellRow::ReadClamped(CPaintCellNav& nav, int32_t x, int32_t y, int32_t n, int32_t width) {
    // With x = -2, n = 5 and width = 100, columns 0..2 are read into cells 2..4, and cells 1 and 0
    // then repeat cell 2.
    const int32_t first = std::max(x, 0);
    const int32_t last = std::min(x + n - 1, width - 1);
    nav.MoveTo(first, y);
    int32_t at = first - x;
    for (int32_t left = last - first + 1; left > 0;) {
        const int32_t span = std::min(left, nav.SpanInTile());
        SetSpan(at, nav.NextSpan(span, 1), span);
        at += span;
        left -= span;
    }
    // Runs downward so that each copy takes a neighbour that is already filled; the right end runs
    // upward for the same reason.
    for (int32_t i = first - x - 1; i >= 0; --i) Copy(i + 1, i);
    for (int32_t i = at; i < n; ++i) Copy(i - 1, i);
}

void SmudgeCellRow::Copy(int32_t from, int32_t to) {
    const auto f = static_cast<size_t>(from);
    const auto t = static_cast<size_t>(to);
    for (std::vector<float>* v : {&present, &alpha, &red, &green, &blue, &amount, &gloss, &sheen, &wet}) (*v)[t] = (*v)[f];
}

void SmudgeCellRow::ClearFrom(int32_t cells) {
    for (int32_t i = cells; i < cells + kSmudgeRowPad && static_cast<size_t>(i) < present.size(); ++i) Set(i, nullptr);
}

void SmudgeRowOut::Reserve(int32_t cells) {
    const auto n = static_cast<size_t>(cells + kSmudgeRowPad);
    if (colour.size() >= n) return;
    for (std::vector<uint32_t>* v : {&colour, &amount, &gloss, &sheen, &wetness, &write}) v->assign(n, 0);
}

SmudgeRowFn FindSmudgeRow() {
    // Null below AVX2, since the row function contains instructions such a processor cannot
    // execute.
    return ActiveSimdLevel() >= SimdLevel::kAvx2 ? smudge_rows_detail::SmudgeRowAvx2 : nullptr;
}
