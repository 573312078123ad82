#pragma once
// A backbone that records the messages sent to it. Installs itself as the global
// backbone for its lifetime and puts the previous one back.

#include <cstdint>
#include <vector>

#include "framework/core/app/zCCmdTarget.h"

class RecordingBackbone : public zCCmdTarget {
public:
    struct Message {
        uint32_t id;
        zCCmdTarget* sender;
        int64_t param;
        int32_t set;
    };

    // Records the message; answers `answer`.
    int32_t HandleMessage(uint32_t id, zCCmdTarget* sender, int64_t param, int32_t set) override {
        messages.push_back({id, sender, param, set});
        return answer;
    }

    // The messages with this id.
    std::vector<Message> With(uint32_t id) const {
        std::vector<Message> found;
        for (const Message& m : messages) {
            if (m.id == id) found.push_back(m);
        }
        return found;
    }

    std::vector<Message> messages;
    int32_t answer = 0;

private:
    zCServiceScope<zCCmdTarget> installed_{gBackbone, this};
};
