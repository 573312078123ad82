#pragma once
// A layer manager on a small fake canvas, with the backbone, the root widget and the
// undo service replaced by recorders that write one shared log of what happened in
// order. The backbone hands selection messages back to the manager, as the real chain
// (backbone, canvas, manager) does.

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "app/paint/layer/CLayerManager.h"
#include "tests/support/FakeAppServices.h"
#include "tests/support/RecordingPaintUndo.h"
#include "tests/support/RecordingTarget.h"

class FakeLayerCanvas : public CLayerCanvas {
public:
    int32_t GetWidth() override { return width; }
    int32_t GetHeight() override { return height; }
    int32_t IsProxy() override { return proxy; }
    CImage8* GetStencilMask() override { return stencilMask; }
    zResult LayerChanged(CLayer* layer) override {
        changed.push_back(layer);
        return changedAnswer;
    }
    CImage8* GetCanvasGrain() override { return grain; }

    int32_t width = 8;
    int32_t height = 4;
    int32_t proxy = 0;
    CImage8* stencilMask = nullptr;
    CImage8* grain = nullptr;
    std::vector<CLayer*> changed;
    zResult changedAnswer = 0;
};

class LayerManagerFixture {
public:
    LayerManagerFixture() {
        // The fixture's strings: a table short of them shows in the names the tests compare.
        (void)app.stringTable.AddString(kCopyWordStringId, zCString(u"copy"), zCString(u""));
        (void)app.stringTable.AddString(kGroupBaseNameStringId, zCString(u"Group"), zCString(u""));
        manager.canvas = &canvas;
        backbone.onMessage = [this](uint32_t id, int64_t param) {
            if (id == kMsgRefreshCanvas) log.push_back("refresh " + std::to_string(param));
            if (id == kMsgSelectLayer) manager.HandleMessage(id, nullptr, param, 1);
            return 0;
        };
        root.onMessage = [this](uint32_t id, int64_t) {
            if (id == kMsgLayerOpStart) log.push_back("start");
            return 0;
        };
        undo.onStep = [this](const RecordingPaintUndo::Step& step) {
            log.push_back(step.name + " " + std::to_string(step.a) + " " + std::to_string(step.b));
            listAtStep.push_back(Shape());
        };
    }

    // Fills the list, bottom first, from blank-separated tokens: "E" an end marker,
    // "S:name" an open group start, "C:name" a closed one, "_" a paint layer without a
    // name, anything else a paint layer of that name. Then the group states are computed.
    void Build(const std::string& tokens) {
        std::istringstream in(tokens);
        std::string token;
        while (in >> token) {
            int32_t kind = kLayerKindPaint;
            std::string name = token;
            if (token == "E") {
                kind = kLayerKindGroupEnd;
            } else if (token.rfind("S:", 0) == 0 || token.rfind("C:", 0) == 0) {
                kind = token[0] == 'S' ? kLayerKindGroupOpen : kLayerKindGroupClosed;
                name = token.substr(2);
            } else if (token == "_") {
                name.clear();
            }
            ASSERT_EQ(manager.InsertLayer(manager.layers.size, kind), kSuccess);
            CLayerBase* layer = manager.layers.data[manager.layers.size - 1];
            if (kind != kLayerKindGroupEnd) {
                zCString text;
                text.AssignUTF8(name);
                layer->SetName(text);
            }
        }
        manager.UpdateGroupStates();
        log.clear();
    }

    // The list bottom first, entries separated by '|': "E" for an end marker named as
    // new ones are, "S:name" / "C:name" for start markers, a paint layer's name ("_"
    // when it has none).
    std::string Shape() const {
        std::string out;
        for (int32_t i = 0; i < manager.layers.size; ++i) {
            const CLayerBase* layer = manager.layers.data[i];
            if (i > 0) out += '|';
            const std::string name = layer->GetName().ToUTF8();
            switch (layer->GetKind()) {
                case kLayerKindGroupEnd: out += name == "</Layer group>" ? "E" : "E:" + name; break;
                case kLayerKindGroupOpen: out += "S:" + name; break;
                case kLayerKindGroupClosed: out += "C:" + name; break;
                default: out += name.empty() ? "_" : name; break;
            }
        }
        return out;
    }

    FakeAppServices app;
    RecordingTarget backbone;
    RecordingTarget root;
    RecordingPaintUndo undo;
    FakeLayerCanvas canvas;
    CLayerManager manager;
    std::vector<std::string> log;
    std::vector<std::string> listAtStep;

private:
    zCServiceScope<zCCmdTarget> backboneInstalled_{gBackbone, &backbone};
    zCServiceScope<zCCmdTarget> rootInstalled_{gRootWidget, &root};
};
