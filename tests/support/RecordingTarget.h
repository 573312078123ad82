#pragma once
// A command target that records the messages it is sent, for tests that install it as
// the backbone or the root widget. A message's parameter often points at a caller's
// local, so the test reads it at delivery through `onMessage`, whose answer is returned.

#include <cstdint>
#include <functional>
#include <vector>

#include "framework/core/app/zCCmdTarget.h"

class RecordingTarget : public zCCmdTarget {
public:
    struct Message {
        uint32_t id;
        int64_t param;
        int32_t set;
    };

    int32_t HandleMessage(uint32_t id, zCCmdTarget*, int64_t param, int32_t set) override {
        messages.push_back(Message{id, param, set});
        return onMessage ? onMessage(id, param) : 0;
    }

    std::vector<uint32_t> Ids() const {
        std::vector<uint32_t> ids;
        for (const Message& m : messages) ids.push_back(m.id);
        return ids;
    }

    std::vector<Message> messages;
    std::function<int32_t(uint32_t id, int64_t param)> onMessage;
};
