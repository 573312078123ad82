#pragma once
// Bilinear sampling straight from a run-length block, one output row at a time. The
// sampler keeps its own copy of the cursor state of its two rows and restores it before
// each step, so it walks each pair of rows once, column by column, without seeking.
// Start each output row with SetRows(-1, y0, y1) so that the first sample steps onto
// column 0. Plain structure owned by the caller, one per block being sampled.

#include <algorithm>
#include <cstdint>

#include "framework/imaging/pixel/PixelHelpers.h"

template <class Block>
struct CRLESamplerT {
    using Value = typename Block::Value;

    // Loads the neighbours of column x (clamped to the block) in rows y0 and y1
    // (clamped); at the last column the right neighbours repeat the left ones.
    void SetRows(int32_t x, int32_t y0, int32_t y1) {
        LoadRow(x, y0, topLeft, topRight, cursorA, literalA, remainingA);
        LoadRow(x, y1, bottomLeft, bottomRight, cursorB, literalB, remainingB);
        this->x = x;
        this->y0 = y0;
        this->y1 = y1;
    }

    // The bilinear value between columns x, x + 1 and the two rows; fx, fy in 0..255.
    Value Sample(int32_t atX, uint32_t fx, uint32_t fy) {
        if (atX == x + 1) {
            topLeft = topRight;
            bottomLeft = bottomRight;
            if (atX < block->width - 1) {
                topRight = Step(cursorA, literalA, remainingA);
                bottomRight = Step(cursorB, literalB, remainingB);
            }
        } else if (atX != x) {
            SetRows(atX, y0, y1);
        }
        x = atX;
        return Interpolate(fx, fy);
    }

    Block* block = nullptr;
    Value* cursorA = nullptr;
    Value* cursorB = nullptr;
    int32_t literalA = 0;
    int32_t literalB = 0;
    int32_t remainingA = 0;
    int32_t remainingB = 0;
    int32_t x = -1;
    int32_t y0 = 0;
    int32_t y1 = 0;
    Value topLeft = 0;
    Value topRight = 0;
    Value bottomLeft = 0;
    Value bottomRight = 0;

private:
    void LoadRow(int32_t atX, int32_t y, Value& left, Value& right, Value*& cursor,
                 int32_t& literal, int32_t& remaining) {
        const int32_t cx = std::clamp(atX, 0, block->width - 1);
        const int32_t cy = std::clamp(y, 0, block->height - 1);
        block->Seek(cx, cy);
        left = block->Next();
        right = (atX >= 0 && atX < block->width - 1) ? block->Next() : left;
        cursor = block->cursor;
        literal = block->literal;
        remaining = block->remaining;
    }

    // One Next on a row whose cursor state the sampler holds.
    Value Step(Value*& cursor, int32_t& literal, int32_t& remaining) {
        block->cursor = cursor;
        block->literal = literal;
        block->remaining = remaining;
        const Value v = block->Next();
        cursor = block->cursor;
        literal = block->literal;
        remaining = block->remaining;
        return v;
    }

    Value Interpolate(uint32_t fx, uint32_t fy) const {
        if constexpr (sizeof(Value) == 1) {
            const int32_t ix = int32_t(fx);
            const int32_t iy = int32_t(fy);
            const int32_t top = topLeft + ((int32_t(topRight) - topLeft) * ix >> 8);
            const int32_t bottom = bottomLeft + ((int32_t(bottomRight) - bottomLeft) * ix >> 8);
            return Value(top + ((bottom - top) * iy >> 8));
        } else {
            return BilinearBlendPixels(topLeft, topRight, bottomLeft, bottomRight, fx, fy);
        }
    }
};
