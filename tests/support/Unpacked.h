#pragma once
// A field of a packed structure as a value of its own type, for the test framework's
// comparisons: they take their operands by reference, and a reference cannot be bound
// where a packed field may lie (a paint cell's colour sits at any byte of a tile).
//
//   EXPECT_EQ(Unpacked(cell.colour), 0xFF102030u);

template <typename T>
constexpr T Unpacked(T value) {
    return value;
}
