/*
 * Turns path text into closed outlines and draws them into a buffer of ARGB pixels whose colour is
 * not premultiplied by alpha. ParsePath flattens circles and arcs into points, Edges joins the
 * points into segments, and the drawing methods test a grid of samples in each pixel against the
 * segments near it. Fills and shadows decide by the even-odd rule, strokes by distance to a
 * segment. The share of samples hit is the coverage that Blend lays over the pixel's present
 * content, so the order of drawing calls decides what lies on top.
 */
#include "tools/skin/SkinDraw.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace skin {

namespace {

constexpr double kPi = 3.14159265358979323846;
// Samples per pixel along each axis.
constexpr int32_t kGrid = 4;

// Each word must be a number to its last character and finite, so "5x", "inf" and "nan" fail. On
// failure the leading elements of out may already be written.
bool ReadNumbers(std::istringstream& in, int32_t count, double* out) {
    for (int32_t i = 0; i < count; ++i) {
        std::string word;
        if (!(in >> word)) return false;
        char* end = nullptr;
        out[i] = std::strtod(word.c_str(), &end);
        if (end == word.c_str() || *end != '\0' || !std::isfinite(out[i])) return false;
    }
    return true;
}

// Angles are in degrees, and with y growing downwards a rising angle turns clockwise on the
// picture. Steps are 5 degrees at most and both ends are included: a full circle gets 72 steps and
// 73 points, the last falling on the first but for rounding. Points are appended, so an arc after
// other points is joined to them by a straight edge.
void AddArc(Outline& outline, double cx, double cy, double r, double a0, double a1) {
    const double span = a1 - a0;
    const int32_t steps = std::max(2, static_cast<int32_t>(std::ceil(std::fabs(span) / 5.0)));
    for (int32_t i = 0; i <= steps; ++i) {
        const double a = (a0 + span * i / steps) * kPi / 180.0;
        outline.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
    }
}

// One edge of an outline: from the point before to the point (the last point's edge
// runs back to the first).
struct Edge {
    Point from;
    Point to;
};

// The shape's edges that come within `reach` of the box [left, right] x [top, bottom]
// by their bounding boxes. Each pixel asks only these: the others lie far from all of
// its samples, so they neither cross a sample's row nor come near enough to matter.
void EdgesNear(const std::vector<Edge>& edges, double left, double top, double right, double bottom, double reach,
               std::vector<Edge>* near) {
    // Callers reuse one vector for many rows or pixels, so the former choice must go first.
    near->clear();
    for (const Edge& e : edges)
        if (std::min(e.from.y, e.to.y) <= bottom + reach && std::max(e.from.y, e.to.y) >= top - reach &&
            std::min(e.from.x, e.to.x) <= right + reach && std::max(e.from.x, e.to.x) >= left - reach)
            near->push_back(e);
}

std::vector<Edge> Edges(const std::vector<Outline>& shape) {
    std::vector<Edge> edges;
    for (const Outline& outline : shape) {
        const size_t n = outline.size();
        // Starting j at the last point yields the closing edge first: A, B, C give C-A, A-B, B-C.
        // For an empty outline n - 1 wraps around, but the loop never runs and j is not used.
        for (size_t i = 0, j = n - 1; i < n; j = i++) edges.push_back({outline[j], outline[i]});
    }
    return edges;
}

// Even-odd: whether a ray to the right of (x, y) crosses the edges an odd number of
// times. Edges that do not span the row may be left out.
bool Inside(const std::vector<Edge>& edges, double x, double y) {
    bool inside = false;
    for (const Edge& e : edges) {
        const Point& a = e.to;
        const Point& b = e.from;
        // The strict comparison on both ends counts a corner lying exactly on the row consistently
        // for the edges that meet there. It also skips horizontal edges, whose b.y - a.y would
        // divide by zero.
        if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x) inside = !inside;
    }
    return inside;
}

double SegmentDistance(const Point& a, const Point& b, double x, double y) {
    const double ex = b.x - a.x;
    const double ey = b.y - a.y;
    const double len2 = ex * ex + ey * ey;
    // t is the foot of the perpendicular along the segment, clamped to its ends. For (0,0)-(10,0)
    // and the point (13,4), t is 1.3, clamped to 1, and the distance is 5. A segment of no length,
    // as repeated points make, is measured as a point.
    double t = len2 > 0 ? ((x - a.x) * ex + (y - a.y) * ey) / len2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    const double dx = a.x + t * ex - x;
    const double dy = a.y + t * ey - y;
    return std::sqrt(dx * dx + dy * dy);
}

// Whether (x, y) lies within `half` of an edge. Edges farther than that may be left out.
bool NearEdge(const std::vector<Edge>& edges, double x, double y, double half) {
    for (const Edge& e : edges)
        if (SegmentDistance(e.from, e.to, x, y) <= half) return true;
    return false;
}

// The share of the pixel's samples the test accepts.
template <class Test>
double Coverage(int32_t x, int32_t y, Test test) {
    // Samples sit at the centres of a 4 x 4 grid, at 0.125, 0.375, 0.625 and 0.875 along each
    // axis, so coverage moves in steps of 1/16.
    int32_t hits = 0;
    for (int32_t sy = 0; sy < kGrid; ++sy)
        for (int32_t sx = 0; sx < kGrid; ++sx)
            if (test(x + (sx + 0.5) / kGrid, y + (sy + 0.5) / kGrid)) ++hits;
    return static_cast<double>(hits) / (kGrid * kGrid);
}

}  // namespace

// Commands and numbers must be separated by blanks; "M5" is an unknown command. M and O each begin
// an outline, while L, A and P extend the latest one and fail if there is none. On failure the
// outlines read so far stay in place; error is written only then. Empty text succeeds with no
// outlines.
bool ParsePath(const std::string& text, std::vector<Outline>* outlines, std::string* error) {
    outlines->clear();
    std::istringstream in(text);
    std::string command;
    while (in >> command) {
        double v[5];
        bool ok = true;
        if (command == "M") {
            ok = ReadNumbers(in, 2, v);
            if (ok) outlines->push_back({{v[0], v[1]}});
        } else if (command == "L") {
            ok = ReadNumbers(in, 2, v) && !outlines->empty();
            if (ok) outlines->back().push_back({v[0], v[1]});
        } else if (command == "A") {
            ok = ReadNumbers(in, 5, v) && !outlines->empty();
            if (ok) AddArc(outlines->back(), v[0], v[1], v[2], v[3], v[4]);
        } else if (command == "P") {
            ok = ReadNumbers(in, 4, v) && !outlines->empty();
            if (ok) {
                // A point given by centre, radius and angle: "P 5 5 2 90" adds (5, 7), below the
                // centre.
                const double a = v[3] * kPi / 180.0;
                outlines->back().push_back({v[0] + v[2] * std::cos(a), v[1] + v[2] * std::sin(a)});
            }
        } else if (command == "O") {
            ok = ReadNumbers(in, 3, v);
            if (ok) {
                outlines->emplace_back();
                AddArc(outlines->back(), v[0], v[1], v[2], 0, 360);
            }
        } else {
            ok = false;
        }
        if (!ok) {
            *error = "cannot read the path at \"" + command + "\"";
            return false;
        }
    }
    // Checked only after the whole text, because an M has a single point until a later command
    // extends it.
    for (const Outline& outline : *outlines) {
        if (outline.size() < 2) {
            *error = "an outline needs two points at least";
            return false;
        }
    }
    return true;
}

// Every pixel starts as 0, fully transparent, so the first colour blended there is kept unmixed.
Picture::Picture(int32_t width, int32_t height)
    : width_(width), height_(height), pixels_(static_cast<size_t>(width) * height, 0) {}

// Source-over compositing; x and y must lie inside the picture, as nothing checks them here.
void Picture::Blend(int32_t x, int32_t y, double coverage, uint32_t colour) {
    const double a = coverage * ((colour >> 24) & 0xFF) / 255.0;
    // Besides saving work, this keeps outA above zero for the division below.
    if (a <= 0) return;
    uint32_t& pixel = pixels_[static_cast<size_t>(y) * width_ + x];
    const double da = ((pixel >> 24) & 0xFF) / 255.0;
    const double outA = a + da * (1 - a);
    uint32_t out = static_cast<uint32_t>(std::lround(outA * 255)) << 24;
    for (int32_t shift : {16, 8, 0}) {
        const double s = (colour >> shift) & 0xFF;
        const double d = (pixel >> shift) & 0xFF;
        // Each colour is weighted by its own alpha, then divided by the result's. White at a = 0.5
        // over opaque black gives 127.5 / 1, rounded to 128. The old pixel is still read here for
        // the remaining channels, so the result is gathered in out.
        const double c = (s * a + d * da * (1 - a)) / outA;
        out |= static_cast<uint32_t>(std::clamp(std::lround(c), 0L, 255L)) << shift;
    }
    pixel = out;
}

// The samples of a pixel lie inside it; a margin of a pixel keeps the choice of edges
// clear of rounding.
constexpr double kMargin = 1.0;

void Picture::Fill(const std::vector<Outline>& shape, uint32_t colour) {
    const std::vector<Edge> edges = Edges(shape);
    std::vector<Edge> row;
    for (int32_t y = 0; y < height_; ++y) {
        // Edges are narrowed by row only: the ray of the inside test runs on to the right, so an
        // edge far from the pixel in x can still count.
        EdgesNear(edges, -1e300, y, 1e300, y + 1, kMargin, &row);
        for (int32_t x = 0; x < width_; ++x)
            Blend(x, y, Coverage(x, y, [&](double px, double py) { return Inside(row, px, py); }), colour);
    }
}

void Picture::FillVertical(const std::vector<Outline>& shape, uint32_t top, uint32_t bottom, double y0, double y1) {
    const std::vector<Edge> edges = Edges(shape);
    std::vector<Edge> row;
    for (int32_t y = 0; y < height_; ++y) {
        // The gradient is taken at the row's centre: from 1 to 21, row 10 gives 9.5 / 20 = 0.475.
        // Rows beyond the range keep the end colours, and a range without height gives the top
        // colour.
        const double t = y1 > y0 ? std::clamp((y + 0.5 - y0) / (y1 - y0), 0.0, 1.0) : 0.0;
        uint32_t colour = 0;
        for (int32_t shift : {24, 16, 8, 0}) {
            const double a = (top >> shift) & 0xFF;
            const double b = (bottom >> shift) & 0xFF;
            colour |= static_cast<uint32_t>(std::lround(a + (b - a) * t)) << shift;
        }
        EdgesNear(edges, -1e300, y, 1e300, y + 1, kMargin, &row);
        for (int32_t x = 0; x < width_; ++x)
            Blend(x, y, Coverage(x, y, [&](double px, double py) { return Inside(row, px, py); }), colour);
    }
}

// The line is centred on the outline, half its width to either side, and includes the closing
// edge. A sample near several edges counts once, so corners of a translucent stroke do not darken.
void Picture::Stroke(const std::vector<Outline>& shape, double width, uint32_t colour) {
    const double half = width / 2;
    const std::vector<Edge> edges = Edges(shape);
    std::vector<Edge> row;
    std::vector<Edge> near;
    for (int32_t y = 0; y < height_; ++y) {
        EdgesNear(edges, -1e300, y, 1e300, y + 1, half + kMargin, &row);
        for (int32_t x = 0; x < width_; ++x) {
            // Distance, unlike the ray test, involves only close edges, so the row's choice can be
            // narrowed again for each pixel.
            EdgesNear(row, x, y, x + 1, y + 1, half + kMargin, &near);
            if (near.empty()) continue;
            Blend(x, y, Coverage(x, y, [&](double px, double py) { return NearEdge(near, px, py, half); }), colour);
        }
    }
}

void Picture::Shadow(const std::vector<Outline>& shape, double dx, double dy, double blur, uint32_t colour) {
    // Coverage is gathered for the whole picture first, since the blur needs neighbouring values
    // before anything is blended.
    std::vector<double> cover(pixels_.size());
    const std::vector<Edge> edges = Edges(shape);
    std::vector<Edge> row;
    for (int32_t y = 0; y < height_; ++y) {
        // The shape itself is not moved: rows and samples are shifted back by the offset, and the
        // edges must be chosen for that shifted row.
        EdgesNear(edges, -1e300, y - dy, 1e300, y + 1 - dy, kMargin, &row);
        for (int32_t x = 0; x < width_; ++x)
            cover[static_cast<size_t>(y) * width_ + x] =
                Coverage(x, y, [&](double px, double py) { return Inside(row, px - dx, py - dy); });
    }
    // A box blur across and then down, of `blur` pixels either side.
    const int32_t r = std::max(0, static_cast<int32_t>(std::lround(blur)));
    // The second pass reads the first one's result, so it needs a separate buffer. A blur of 2.5
    // rounds to r = 3, a window of 7 pixels.
    std::vector<double> across(cover.size());
    for (int32_t y = 0; y < height_; ++y)
        for (int32_t x = 0; x < width_; ++x) {
            double sum = 0;
            for (int32_t k = -r; k <= r; ++k)
                if (x + k >= 0 && x + k < width_) sum += cover[static_cast<size_t>(y) * width_ + x + k];
            // Pixels outside the picture count as empty but stay in the divisor, so a shadow fades
            // towards the picture's border.
            across[static_cast<size_t>(y) * width_ + x] = sum / (2 * r + 1);
        }
    for (int32_t y = 0; y < height_; ++y)
        for (int32_t x = 0; x < width_; ++x) {
            double sum = 0;
            for (int32_t k = -r; k <= r; ++k)
                if (y + k >= 0 && y + k < height_) sum += across[static_cast<size_t>(y + k) * width_ + x];
            Blend(x, y, sum / (2 * r + 1), colour);
        }
}

// Drops the error text: a path that fails yields whatever outlines were read before the failure,
// so it suits fixed paths known to parse.
std::vector<Outline> PathOutlines(const std::string& text) {
    std::vector<Outline> outlines;
    std::string error;
    ParsePath(text, &outlines, &error);
    return outlines;
}

// %g keeps six significant digits, so 123.4567 is written as 123.457.
std::string CirclePath(double cx, double cy, double r) {
    char text[96];
    std::snprintf(text, sizeof text, "O %g %g %g", cx, cy, r);
    return text;
}

}  // namespace skin
