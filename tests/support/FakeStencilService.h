#pragma once
// A stand-in stencil manager for canvas tests. Installs itself for its lifetime,
// records the points it is asked to constrain and answers with what the test set.
// Header-only, so that only paint-engine tests link the engine.

#include <cstdint>
#include <vector>

#include "app/paint/canvas/CCanvas.h"

class FakeStencilService : public CStencilService {
public:
    void ConstrainPoint(zCFPoint& p) override {
        pointsAsked.push_back(p);
        p = movedTo;
    }
    zResult ConstrainStroke(const zCFPoint& p, zCArray<zCFPoint>& points) override {
        strokesAsked.push_back(p);
        points.RemoveAll();
        for (const zCFPoint& q : strokeAnswer) (void)points.Add(q);  // only out of memory fails
        return strokeResult;
    }

    std::vector<zCFPoint> pointsAsked;
    std::vector<zCFPoint> strokesAsked;
    zCFPoint movedTo;
    std::vector<zCFPoint> strokeAnswer;
    zResult strokeResult = kSuccess;

private:
    zCServiceScope<CStencilService> installed_{gStencilService, this};
};
