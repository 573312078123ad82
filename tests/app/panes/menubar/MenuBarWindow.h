#pragma once
// The application's window with its drawn menu bar, for the menu bar's tests, and a
// backbone that answers the menu rules' queries from a script.

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "app/core/CoreMessages.h"
#include "app/paint/PaintMessages.h"
#include "app/paint/canvas/CProjectInfo.h"
#include "app/paint/layer/CLayerBase.h"
#include "app/paint/layer/CLayerManager.h"
#include "app/core/menu/COSMenuManager.h"
#include "app/panes/PaneKinds.h"
#include "app/panes/menubar/CKV2MenuBar.h"
#include "framework/host/fake/FakeMenus.h"
#include "tests/support/PaneHarness.h"

class MenuBarWindow : public ::testing::Test {
protected:
    // The harness must have started before its backdrop is used. The checks are fatal, and a fatal
    // failure in SetUp keeps the test body from running, so tests may use the bar, its root widget
    // and its platform menus without checking for null.
    void SetUp() override {
        ASSERT_EQ(harness.Started(), kSuccess);
        harness.backdrop->paneAnimationEnabled = 0;
        bar = PaneIn<CKV2MenuBar>(harness.backdrop);
        ASSERT_NE(bar, nullptr);
        ASSERT_NE(bar->rootWidget, nullptr);
        ASSERT_NE(bar->platformMenus, nullptr);
    }

    // Gives null when the strip has no button with that id, so callers check the result first.
    CKV2Control* Button(uint32_t id) const {
        for (int32_t i = 0; i < bar->buttons.size; ++i)
            if (bar->buttons.data[i]->id == static_cast<int32_t>(id)) return bar->buttons.data[i];
        return nullptr;
    }
    // The same message id sets the zoom when sent and reads it when queried. If the query fails,
    // the test is marked as failed and 0 comes back.
    float Zoom() {
        float zoom = 0.0f;
        EXPECT_EQ(Query(MsgTo::kBackbone, kMsgSetZoom, nullptr, &zoom), kSuccess);
        return zoom;
    }
    // The platform item with the command id: found, and its state.
    bool PlatformItem(uint32_t id, host::MenuItemInfo* info) {
        // Starting from no menu lets a search that reports success without finding anything still
        // count as a failure. The info is filled only when the result is true.
        host::MenuRef found = host::kNoMenu;
        int32_t item = 0;
        if (menus.FindItemWithCommand(bar->platformMenus->rootMenu, id, found, item) != 0 || found == host::kNoMenu)
            return false;
        return menus.GetItem(found, item, *info) == 0;
    }

    // Made before the window, so that the menu bar builds into it.
    host::FakeMenus menus;
    PaneHarness harness;
    CKV2MenuBar* bar = nullptr;
};

// Answers the queries the menu rules and commands make from its fields; records every
// set message. Installed over the program's backbone for its lifetime.
class MenuStateBackbone : public zCCmdTarget {
public:
    // In the tests' rows kind 0 is a paint layer, 1 an open group and 2 a closed one. The group is
    // the index of the group layer this one belongs to, or -1 for none.
    struct Layer {
        int32_t kind = 0;
        int32_t group = -1;
    };

    // A query writes its answer through the address in param and returns 0, or returns 6 when
    // there is nothing to give, such as no project or an index out of range. Sets return 0 unless
    // setAnswers says otherwise.
    int32_t HandleMessage(uint32_t id, zCCmdTarget* sender, int64_t param, int32_t set) override {
        if (set) {
            // The raw param is kept, and it may be the address of something that is gone once the
            // sender returns. The two lines below therefore copy out the values tests want to read
            // later.
            sets.push_back({id, sender, param});
            if (id == kMsgMoveView) moved = *kMsgMoveView.Arg(param);
            if (id == kMsgRemoveRecentFile) removed.push_back(*kMsgRemoveRecentFile.Arg(param));
            const auto answer = setAnswers.find(id);
            return answer != setAnswers.end() ? answer->second : 0;
        }
        // Only the cases that answer a plain integer may write through this; the others read the
        // same param as a record or pointer of their own.
        auto* word = reinterpret_cast<int32_t*>(static_cast<intptr_t>(param));
        switch (id) {
            case kMsgSetZoom: *kMsgSetZoom.Arg(param) = zoom; return 0;
            case kMsgProjectInfo:
                if (!project) return 6;
                *kMsgProjectInfo.QueryArg(param) = project;
                return 0;
            case kMsgSelectLayer: *word = currentLayer; return 0;
            case kMsgLayerCount: *word = static_cast<int32_t>(layers.size()); return 0;
            case kMsgGetGroupState: {
                auto* record = reinterpret_cast<CLayerGroupState*>(static_cast<intptr_t>(param));
                if (record->layerIndex < 0 || record->layerIndex >= static_cast<int32_t>(layers.size())) return 6;
                record->kind = layers[static_cast<size_t>(record->layerIndex)].kind;
                record->groupStart = layers[static_cast<size_t>(record->layerIndex)].group;
                return 0;
            }
            case kMsgLayerBlendMode:
            case kMsgLayerHeightCombine:
            case kMsgHasOtherPaintLayer: {
                auto* value = reinterpret_cast<CLayerValue*>(static_cast<intptr_t>(param));
                value->id = id == kMsgLayerBlendMode ? blendId : id == kMsgLayerHeightCombine ? combineId : otherPaint;
                return 0;
            }
            // The address handed out is that of an integer and serves only as "there is an image".
            // Code that followed it as an image would read garbage.
            case kMsgTracingImage:
                *reinterpret_cast<CImage**>(static_cast<intptr_t>(param)) =
                    tracingImage ? reinterpret_cast<CImage*>(&tracingImage) : nullptr;
                return 0;
            case kMsgRecentFileCount: *word = static_cast<int32_t>(recent.size()); return 0;
            case kMsgRecentFileAt: {
                auto* query = reinterpret_cast<CRecentFileQuery*>(static_cast<intptr_t>(param));
                if (query->index < 0 || query->index >= static_cast<int32_t>(recent.size())) return 6;
                query->path = recent[static_cast<size_t>(query->index)];
                return 0;
            }
            default: {
                // An id without a scripted word still succeeds but leaves the caller's variable as
                // it was, so the caller's starting value becomes the answer.
                const auto answer = words.find(id);
                if (answer == words.end()) return 0;
                *word = answer->second;
                return 0;
            }
        }
    }

    struct Set {
        uint32_t id;
        zCCmdTarget* sender;
        int64_t param;
    };
    // Keeps the order in which the messages were sent; empty when there were none.
    std::vector<Set> With(uint32_t id) const {
        std::vector<Set> found;
        for (const Set& s : sets)
            if (s.id == id) found.push_back(s);
        return found;
    }

    float zoom = 1.0f;
    CProjectInfo* project = nullptr;
    zCPoint moved = zCPoint(-1, -1);
    int32_t currentLayer = 0;
    std::vector<Layer> layers{Layer{}};
    uint32_t blendId = kBlendModeIdBase;
    uint32_t combineId = kHeightCombineIdBase;
    uint32_t otherPaint = 1;
    int32_t tracingImage = 0;
    std::vector<zCString> recent;
    // The paths sent to leave the recent list.
    std::vector<zCString> removed;
    // Plain word answers by message id (undo, redo, paste, the tool, ...).
    std::map<uint32_t, int32_t> words;
    // What a set message answers by id (0 when missing).
    std::map<uint32_t, int32_t> setAnswers;
    std::vector<Set> sets;

private:
    // Declared last, so it is made after the fields that HandleMessage reads and goes away before
    // them. No message can reach a half-built or half-destroyed script.
    zCServiceScope<zCCmdTarget> installed_{gBackbone, this};
};
