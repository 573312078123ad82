/*
 * Replaces three services the canvas code reaches through globals with fakes that a test steers by
 * public fields and reads back through a call log. Methods that act append a short text to
 * `calls`, and those with a result answer a preset field; plain getters of the transform and the
 * host answer without logging. Each fake keeps its own log, so order can be compared within one
 * fake but not across two.
 */
#pragma once
// Recording stand-ins for the layer clipboard, the renderer's pending layer transform
// and the canvas's host. Each installs itself for its lifetime and puts the previous
// one back; calls are logged in order as short texts.

#include <cstdint>
#include <string>
#include <vector>

#include "app/paint/canvas/CCanvasHost.h"
#include "app/paint/layer/CLayerServices.h"

class RecordingLayerClipboard : public CLayerClipboard {
public:
    // The manager is not touched: nothing is copied, and the test sees only the index and gets
    // `answer` back, which PasteLayer shares.
    zResult CopyLayerToClipboard(CLayerManager&, int32_t index) override {
        calls.push_back("copy " + std::to_string(index));
        return answer;
    }
    zResult PasteLayer(CLayerManager&) override {
        calls.push_back("paste");
        return answer;
    }
    int32_t CanPasteLayer() override {
        calls.push_back("can paste");
        return canPaste;
    }

    std::vector<std::string> calls;
    zResult answer = 0;
    int32_t canPaste = 1;

private:
    // Declared last, so it is built after the log and the answers and destroyed before them: the
    // global stops pointing here while those fields still exist.
    zCServiceScope<CLayerClipboard> installed_{gLayerClipboard, this};
};

// Holds a pending transform as the renderer does; RenderLayers records its arguments.
class FakeLayerTransformPreview : public CLayerTransformPreview {
public:
    CLayerTransform GetTransform() const override { return transform; }
    // Not logged, unlike a reset; a test checks `transform` itself.
    void SetTransform(const CLayerTransform& value) override { transform = value; }
    // Puts back the values a new object starts with, so a reset preview differs from a fresh one
    // only by its log and `renderAnswer`.
    void ResetTransform() override {
        calls.push_back("reset");
        transform = CLayerTransform();
        target = -2;
        targetFlag = 0;
    }
    int32_t GetTransformTarget() override { return target; }
    int32_t GetTransformTargetFlag() override { return targetFlag; }
    zResult RenderLayers(CImage*, CCanvas*, zCRect& rect, int32_t layerIndex, int32_t flag) override {
        // Logs the rectangle's right and bottom edges, not its width and height; the two agree
        // only when it starts at 0,0. Layer 2 with flag 0 and a rectangle ending at 400,300 gives
        // "render 2 0 400x300".
        calls.push_back("render " + std::to_string(layerIndex) + " " + std::to_string(flag) + " " +
                        std::to_string(rect.right) + "x" + std::to_string(rect.bottom));
        // The target is kept even when `renderAnswer` is set to a failure, and the caller's
        // rectangle is left as it came.
        target = layerIndex;
        targetFlag = flag;
        return renderAnswer;
    }

    CLayerTransform transform;
    int32_t target = -2;
    int32_t targetFlag = 0;
    zResult renderAnswer = 0;
    std::vector<std::string> calls;

private:
    zCServiceScope<CLayerTransformPreview> installed_{gLayerTransformPreview, this};
};

class RecordingCanvasHost : public CCanvasHost {
public:
    // Null until the test sets `tool`. The host owns neither the tool nor the view, so both must
    // outlive their use through it.
    CToolBase* CurrentTool() override { return tool; }
    void TrackPointer(CCanvas&) override { calls.push_back("track"); }
    void ShowLayerTransformPanel(int32_t layerIndex) override {
        calls.push_back("panel " + std::to_string(layerIndex));
    }
    CCanvasPort* WindowView() override { return view; }
    CViewBackground GetViewBackground() override { return background; }
    void DrawToolOutline(const zCRect& area, CImage*) override {
        // Corners in the order left,top right,bottom: an area from 10,20 to 30,40 gives "outline
        // 10,20 30,40".
        calls.push_back("outline " + std::to_string(area.left) + "," + std::to_string(area.top) + " " +
                        std::to_string(area.right) + "," + std::to_string(area.bottom));
    }

    CViewBackground background;
    CToolBase* tool = nullptr;
    CCanvasPort* view = nullptr;  // the main window's canvas view
    std::vector<std::string> calls;

private:
    zCServiceScope<CCanvasHost> installed_{gCanvasHost, this};
};
