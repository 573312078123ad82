#pragma once
// A plain model of the line blurs, for the blur tests to hold every pixel against. Built
// optimised with the support library: the tests model hundreds of planes.

#include <cstdint>
#include <vector>

namespace blurmodel {

using Plane = std::vector<int64_t>;

// Integer passes, or a float first pass (the word blurs).
enum class Kind { kInteger, kFloat };

// Every pass reads a copy of the line as it was before the pass, positions outside are
// the end values from before the first pass; the halving passes add `r` before they
// divide.
std::vector<int64_t> ModelLine(std::vector<int64_t> v, float radius, Kind kind, int64_t r);

enum Direction { kH, kV, kBoth };

// The plane of width x height blurred along its rows (rounding), its columns
// (truncating) or both, rows first.
Plane ModelPlane(Plane plane, int32_t width, int32_t height, float radius, Direction d, Kind kind);

}  // namespace blurmodel
