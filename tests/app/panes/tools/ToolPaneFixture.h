/*
 * Stands in for the backbone in the tool panes' tests, so that a test can choose the answers a
 * pane gets and read back what the pane sent. A message is answered from the public fields,
 * recorded, and, if it is a set that was answered with 0, passed on to the root, from where the
 * pane hears it like any other broadcast. Fill in the fields before sending the message that makes
 * a pane ask for them. The small functions at the end make entries for the property list.
 */
#pragma once
// The tool panes' tests: the program's window through PaneHarness and, when asked, a
// backbone standing in for the real one that answers the tool questions from what the
// test sets (the current tool, its size, its property list and values, the brush
// answers) and, like the real one, hands every set on to the root widget's broadcast.

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "app/core/CoreMessages.h"
#include "app/paint/PaintMessages.h"
#include "app/tools/ToolMessages.h"
#include "app/tools/base/CToolBase.h"
#include "app/tools/base/CToolProperty.h"
#include "framework/core/app/zCCmdTarget.h"
#include "tests/support/PaneHarness.h"

namespace toolpanes {

class ScriptedToolBackbone : public zCCmdTarget {
public:
    struct Received {
        uint32_t id;
        int32_t set;
        float value;  // a size or a property value; 0 for other messages
        // Kept as it came. For many messages it is a pointer to the sender's variable and must not
        // be followed later, which is why value holds a copy.
        int64_t param;
    };

    int32_t HandleMessage(uint32_t id, zCCmdTarget* sender, int64_t param, int32_t set) override {
        Received entry{id, set, 0.0f, param};
        int32_t answer = 0;
        switch (id) {
            case kMsgToolSize: {
                float* value = kMsgToolSize.Arg(param);
                if (!value) break;
                if (set) {
                    size = *value;
                    entry.value = *value;
                    // A test that sets sizeAnswer to something other than 0 keeps size sets from
                    // being broadcast.
                    answer = sizeAnswer;
                } else {
                    *value = size;
                }
                break;
            }
            case kMsgToolPropertyList:
                if (auto* list = kMsgToolPropertyList.Arg(param))
                    for (const CToolProperty& p : properties) (void)list->Add(p);
                answer = listAnswer;
                break;
            case kMsgToolProperty: {
                CToolPropertyValue* change = kMsgToolProperty.Arg(param);
                if (!change) break;
                if (set) {
                    values[change->stringId] = change->value;
                    entry.value = change->value;
                } else {
                    // An id without a value is added to the map and answers 0.
                    change->value = values[change->stringId];
                }
                break;
            }
            case kMsgToolChanged:
                if (set) tool = static_cast<int32_t>(param);
                break;
            case kMsgToolHasOptionFlag:
                if (auto* flag = kMsgToolHasOptionFlag.Arg(param)) *flag = brushAnswer;
                break;
            case kMsgToolOptionFlag:
                if (auto* flag = kMsgToolOptionFlag.Arg(param)) *flag = cleanFlag;
                break;
            case kMsgColourQuery:
                if (auto* colour = kMsgColourQuery.Arg(param)) *colour = colourNow;
                break;
            default: break;
        }
        // Recorded before the broadcast, so a message that a pane sends in reply comes after the
        // one that caused it.
        received.push_back(entry);
        // The sender is passed along unchanged, which lets a pane tell the echo of its own set
        // from a change made elsewhere.
        if (set && answer == 0 && id != kMsgToolPropertyList) (void)SendToRoot(id, sender, param);
        return answer;
    }

    // Finds sets unless told otherwise; pass 0 for queries. The result is a copy and outlives a
    // clear of received.
    std::vector<Received> With(uint32_t id, int32_t set = 1) const {
        std::vector<Received> found;
        for (const Received& r : received)
            if (r.id == id && r.set == set) found.push_back(r);
        return found;
    }

    int32_t tool = kToolOilBrush;
    float size = 0.3f;
    int32_t sizeAnswer = 0;
    int32_t listAnswer = 0;
    std::vector<CToolProperty> properties;
    std::map<uint32_t, float> values;
    int32_t brushAnswer = 1;
    int32_t cleanFlag = 0;
    uint32_t colourNow = 0xFF000000;
    std::vector<Received> received;

private:
    // Declared last, so it is made after the fields that answer messages and destroyed before
    // them.
    zCServiceScope<zCCmdTarget> installed_{gBackbone, this};
};

inline CToolProperty ValueProperty(uint32_t id) { return CToolProperty{id, ToolPropertyKind::kValue, {0, 0, 0}}; }
inline CToolProperty ToggleProperty(uint32_t id) { return CToolProperty{id, ToolPropertyKind::kCheckBox, {0, 0, 0}}; }
inline CToolProperty ResetProperty() { return CToolProperty{0xB2D05EA8, ToolPropertyKind::kButton, {0, 0, 0}}; }

}  // namespace toolpanes
