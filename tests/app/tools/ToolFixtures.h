#pragma once
// A tool for testing the shared machinery: fixed limits and spacing, curves a = i and
// b = 2i, and stamps that only record where the stroke put them.

#include <cstdint>
#include <functional>
#include <vector>

#include "app/tools/base/CToolBase.h"

namespace tooltest {

struct Stamp {
    char kind;  // 'F' first, 'S' segment, 'L' last
    CStrokeSample sample;   // the current track's sample
    zCFPoint direction;     // the current track's direction
    CStrokeSample newest;   // the newest step sample
    int32_t queueSize;
};

class TestTool : public CToolBase {
public:
    explicit TestTool(int32_t id = kToolPencil) { toolId = id; }

    void DeriveSettings() override {
        ++derives;
        for (int32_t i = 0; i < kCurvePoints; ++i) {
            curves[i * 2] = static_cast<float>(i);
            curves[i * 2 + 1] = static_cast<float>(2 * i);
        }
    }
    float GetMinSize() override { return 1.0f; }
    float GetMaxSize() override { return 21.0f; }
    float GetSpacingForSize(float) override { return spacing; }
    int32_t IsContinuous() override { return continuous; }
    int32_t IsStillSilent() override { return silent; }

    zResult StampFirstSegment(CStrokeCanvas*, CPaintTarget*, zCRect& rect) override { return Record('F', rect); }
    zResult StampSegment(CStrokeCanvas*, CPaintTarget*, zCRect& rect) override { return Record('S', rect); }
    zResult StampLastSegment(CStrokeCanvas*, CPaintTarget*, zCRect& rect) override { return Record('L', rect); }
    void ApplyToCell(CPaintCell*, int32_t, zCFPoint*, float, int32_t) override {}
    zResult StampDab(CStrokeCanvas*, CPaintTarget*, zCRect&) override { return kSuccess; }
    zResult RasteriseSegment(CPaintTarget*, int32_t, zCFPoint&) override { return kSuccess; }

    zResult ReadToolSettings(zCStream* stream, int32_t length) override {
        toolBlockLengths.push_back(length);
        return CToolBase::ReadToolSettings(stream, length);
    }

    float spacing = 3.0f;
    int32_t continuous = 0;
    int32_t silent = 0;
    int32_t derives = 0;
    zResult stampFailure = kSuccess;
    int32_t stampRect = 0;  // non-zero: every stamp reports a 3x3 rectangle at its sample
    std::vector<Stamp> stamps;
    std::vector<int32_t> toolBlockLengths;
    std::function<void()> onStamp;

private:
    zResult Record(char kind, zCRect& rect) {
        if (stampFailure != kSuccess) return stampFailure;
        stamps.push_back(Stamp{kind, currentTrack.sample, currentTrack.direction, step[2], queue.size});
        stamps.back().sample.corner = currentTrack.sample.corner;
        stamps.back().newest.corner = step[2].corner;
        if (onStamp) onStamp();
        if (stampRect) {
            const auto x = static_cast<int32_t>(currentTrack.sample.x);
            const auto y = static_cast<int32_t>(currentTrack.sample.y);
            rect = zCRect(x - 1, y - 1, x + 2, y + 2);
        }
        return kSuccess;
    }
};

}  // namespace tooltest
