#pragma once
// One pointer sample of a stroke, the cursor manager's copy of it, and the record of
// one dab's cross line. Azimuth and the tablet flag are never interpolated: every
// combined sample takes them from one operand.

#include <cstdint>

#include "app/paint/cell/CPaintCell.h"
#include "framework/core/math/zCFPoint.h"

struct CStrokeSample {
    float x = 0;
    float y = 0;
    float pressure = 0;
    float altitude = 1.0f;  // 1 - the length of the tilt vector; 1 = upright
    float azimuth = 0;      // direction of the tilt in turns
    int32_t tablet = 0;
    int32_t corner = 0;     // the stroke turns sharply at the queued sample before this one

    CStrokeSample() = default;
    CStrokeSample(const zCFPoint& p, float pressure_, float altitude_, float azimuth_, int32_t tablet_)
        : x(p.x), y(p.y), pressure(pressure_), altitude(altitude_), azimuth(azimuth_), tablet(tablet_) {}
    CStrokeSample(float x_, float y_, float pressure_, float altitude_, float azimuth_, int32_t tablet_)
        : x(x_), y(y_), pressure(pressure_), altitude(altitude_), azimuth(azimuth_), tablet(tablet_) {}
    // x, y, pressure, altitude, azimuth and the tablet flag (as a float).
    explicit CStrokeSample(const float values[6])
        : x(values[0]), y(values[1]), pressure(values[2]), altitude(values[3]), azimuth(values[4]),
          tablet(static_cast<int32_t>(values[5])) {}
    CStrokeSample(const CStrokeSample&) = default;

    // Copies the first six words; the corner word stays the target's.
    CStrokeSample& operator=(const CStrokeSample& o) {
        x = o.x;
        y = o.y;
        pressure = o.pressure;
        altitude = o.altitude;
        azimuth = o.azimuth;
        tablet = o.tablet;
        return *this;
    }
    // All seven words.
    void CopyFrom(const CStrokeSample& o) {
        *this = o;
        corner = o.corner;
    }
    // The sample with its corner word cleared.
    CStrokeSample Plain() const {
        CStrokeSample s(*this);
        s.corner = 0;
        return s;
    }

    zCFPoint Position() const { return zCFPoint(x, y); }
    void SetPosition(const zCFPoint& p) {
        x = p.x;
        y = p.y;
    }
};

inline CStrokeSample operator+(const CStrokeSample& a, const CStrokeSample& b) {
    return CStrokeSample(a.x + b.x, a.y + b.y, a.pressure + b.pressure, a.altitude + b.altitude, a.azimuth,
                         (a.tablet != 0 || b.tablet != 0) ? 1 : 0);
}
inline CStrokeSample operator-(const CStrokeSample& a, const CStrokeSample& b) {
    return CStrokeSample(a.x - b.x, a.y - b.y, a.pressure - b.pressure, a.altitude - b.altitude, a.azimuth,
                         (a.tablet != 0 || b.tablet != 0) ? 1 : 0);
}
inline CStrokeSample operator/(const CStrokeSample& a, float d) {
    return CStrokeSample(a.x / d, a.y / d, a.pressure / d, a.altitude / d, a.azimuth, a.tablet);
}

// The cursor manager's copy of the pointer: a sample whose corner word starts at -1,
// then six words of its own.
struct CCursorSample {
    CStrokeSample sample;
    int32_t extra[6] = {0, 0, 0, 0, 0, 0};

    CCursorSample() { sample.corner = -1; }
    CCursorSample(const CCursorSample& o) { *this = o; }
    // The sample's first six words, then the remaining seven.
    CCursorSample& operator=(const CCursorSample& o) {
        sample = o.sample;
        sample.corner = o.sample.corner;
        for (int i = 0; i < 6; ++i) extra[i] = o.extra[i];
        return *this;
    }
};

constexpr int32_t kBrushLoadCells = 120;

// One dab's cross line and the paint the brush carries across it.
struct CStrokeTrack {
    CStrokeSample sample;
    zCFPoint edge0;  // sample - r x perpendicular
    zCFPoint edge1;  // sample + r x perpendicular
    zCFPoint direction;
    zCFPoint perpendicular;  // (-direction.y, direction.x)
    CWidePaintCell load[kBrushLoadCells] = {};
    int32_t grainMin = 0;
    int32_t grainMax = 0;
};

// The Catmull-Rom curve through p1 (t = 0) and p2 (t = 1), on the positions only.
inline zCFPoint CatmullRomPoint(const CStrokeSample& p0, const CStrokeSample& p1, const CStrokeSample& p2,
                                const CStrokeSample& p3, float t) {
    const auto axis = [t](float a0, float a1, float a2, float a3) {
        return 0.5f * (2 * a1 + t * (a2 - a0 + t * (2 * a0 - 5 * a1 + 4 * a2 - a3 + t * (3 * (a1 - a2) - a0 + a3))));
    };
    return zCFPoint(axis(p0.x, p1.x, p2.x, p3.x), axis(p0.y, p1.y, p2.y, p3.y));
}
