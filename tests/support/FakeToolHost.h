#pragma once
// A scripted stand-in for the application above the tools: a current colour and sheen,
// keys and buttons set by the test, the pen's samples and the mouse positions played
// from scripts, and a record of idle passes, outline updates and the calls made on the
// shell and the main backdrop. Installs itself for its lifetime. Header-only, so only
// the tool tests need the tools.
//
// A scripted button stays down while its script has entries left: the left button
// while pen samples remain (else while positions remain), the secondary button while
// positions remain. The last entry of a script repeats once it runs out.

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "app/tools/base/CStrokeSample.h"
#include "app/tools/base/ToolHost.h"

class FakeToolHost : public CToolHost {
public:
    struct Outline {
        CStrokeSample sample;
        int32_t forced;
    };

    CPixel GetCurrentColour() override { return colour; }
    float GetCurrentSheen() override { return sheen; }
    void SetCurrentColour(CPixel c, float s) override {
        colour = c;
        sheen = s;
    }
    int32_t IsKeyDown(int32_t code) override { return keysDown.count(code) ? 1 : 0; }
    int32_t IsLeftButtonDown() override {
        if (!buttonDown) return 0;
        if (!samples.empty()) return nextSample + (lastIsRelease ? 1 : 0) < samples.size() ? 1 : 0;
        if (!positions.empty()) return nextPosition < positions.size() ? 1 : 0;
        return 1;
    }
    void IdlePass() override {
        ++idlePasses;
        if (onIdle) onIdle();
    }
    void UpdateToolOutline(CToolBase*, const CStrokeSample& sample, int32_t forced) override {
        outlines.push_back(Outline{sample, forced});
    }

    // A sample whose tablet flag is 0 is a mouse sample.
    int32_t GetPressureSample(CStrokeSample& sample) override {
        if (samples.empty()) return 1;
        sample = samples[nextSample < samples.size() ? nextSample : samples.size() - 1];
        ++nextSample;
        if (sample.tablet == 0) eraserEnd = 0;
        return sample.tablet ? 0 : 1;
    }
    void SetTrackingPress(int32_t tracking) override { calls.push_back("tracking " + std::to_string(tracking)); }
    int32_t IsSecondaryButtonDown() override {
        return secondaryDown && nextPosition < positions.size() ? 1 : 0;
    }
    zCPoint GetMousePosition() override {
        if (positions.empty()) return zCPoint(0, 0);
        const zCPoint p = positions[nextPosition < positions.size() ? nextPosition : positions.size() - 1];
        ++nextPosition;
        return p;
    }
    void FlushMouseEvents() override { calls.push_back("flush"); }
    void CursorFollowStep() override { ++cursorFollows; }
    void SetMousePressure(float pressure) override { mousePressure = pressure; }
    float GetMousePressure() override { return mousePressure; }
    float GetPressureBias() override { return pressureBias; }
    int32_t IsEraserEnd() override { return eraserEnd; }
    void ReportError(zResult code, uint32_t stringId) override {
        calls.push_back("error " + std::to_string(code) + " " + std::to_string(stringId));
    }
    int32_t CursorFlag() override { return cursorFlag; }
    void SetStockCursor(int32_t cursor) override { calls.push_back("cursor " + std::to_string(cursor)); }
    void RefreshCursor() override { calls.push_back("refresh cursor"); }
    int32_t IsOverlayRunning() override { return overlayRunning; }
    void StopOverlay() override {
        calls.push_back("stop overlay");
        overlayRunning = 0;
    }
    void CapturePointer(int32_t capture) override { calls.push_back(capture ? "capture" : "release"); }
    int32_t IsRolloverOnView() override { return rolloverOnView; }
    int32_t IsViewAt(const zCPoint& p) override { return viewAt ? viewAt(p) : 1; }
    CPixel ShownPixelAt(const zCPoint&) override { return shownPixel; }
    int32_t DisplayMode() override { return displayMode; }

    CPixel colour = 0xFF000000;
    float sheen = 0;
    std::set<int32_t> keysDown;
    int32_t buttonDown = 0;
    int32_t secondaryDown = 0;
    int32_t idlePasses = 0;
    void (*onIdle)() = nullptr;
    std::vector<Outline> outlines;

    std::vector<CStrokeSample> samples;  // the pen, in window coordinates
    size_t nextSample = 0;
    // The button rises before the last sample, which only the release reads.
    int32_t lastIsRelease = 0;
    std::vector<zCPoint> positions;  // the mouse, in root coordinates
    size_t nextPosition = 0;
    float mousePressure = 0.5f;
    float pressureBias = 0.5f;
    int32_t eraserEnd = 0;
    int32_t cursorFlag = 0;
    int32_t overlayRunning = 0;
    int32_t rolloverOnView = 1;
    std::function<int32_t(const zCPoint&)> viewAt;  // null: the view everywhere
    CPixel shownPixel = 0xFF000000;
    int32_t displayMode = 0;
    int32_t cursorFollows = 0;
    std::vector<std::string> calls;  // shell and backdrop calls, in order

private:
    zCServiceScope<CToolHost> installed_{gToolHost, this};
};
