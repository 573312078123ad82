#pragma once
// A scripted stand-in for the application above the tools: a current colour and sheen,
// keys and button set by the test, and a record of idle passes and outline updates.
// Installs itself for its lifetime. Header-only, so only the tool tests need the tools.

#include <cstdint>
#include <set>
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
    int32_t IsKeyDown(int32_t code) override { return keysDown.count(code) ? 1 : 0; }
    int32_t IsLeftButtonDown() override { return buttonDown; }
    void IdlePass() override {
        ++idlePasses;
        if (onIdle) onIdle();
    }
    void UpdateToolOutline(CToolBase*, const CStrokeSample& sample, int32_t forced) override {
        outlines.push_back(Outline{sample, forced});
    }

    CPixel colour = 0xFF000000;
    float sheen = 0;
    std::set<int32_t> keysDown;
    int32_t buttonDown = 0;
    int32_t idlePasses = 0;
    void (*onIdle)() = nullptr;
    std::vector<Outline> outlines;

private:
    zCServiceScope<CToolHost> installed_{gToolHost, this};
};
