#pragma once
// Records what the transfer manager sends: installs itself as both the backbone and the
// root widget, copies answer arrays and status lines while they are valid.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/core/update/UpdateStatus.h"
#include "framework/core/app/zCCmdTarget.h"
#include "framework/core/containers/zCArray.h"

class UpdateRecorder : public zCCmdTarget {
public:
    struct Message {
        uint32_t id;
        int64_t param;
        int32_t set;
        std::string text;  // a status line's text
    };

    int32_t HandleMessage(uint32_t id, zCCmdTarget* sender, int64_t param, int32_t set) override {
        Message m{id, param, set, std::string()};
        if (id == kMsgUpdateStatusLine || id == kMsgUpdateFailureClosingLine) if (const zCString* text = UpdateStatusText(sender)) m.text = text->ToUTF8();
        if (id == kMsgUpdateResults || id == kMsgUpdateDownloadNamed) {
            answers.emplace_back();
            const zCArray<zCString>* answer = kMsgUpdateResults.Arg(param);
            for (int32_t i = 0; i < answer->size; ++i) answers.back().push_back(answer->data[i].ToUTF8());
        }
        messages.push_back(m);
        if (onMessage) onMessage(id);
        return id == failOn ? failWith : 0;
    }

    std::vector<Message> With(uint32_t id) const {
        std::vector<Message> found;
        for (const Message& m : messages) {
            if (m.id == id) found.push_back(m);
        }
        return found;
    }
    std::vector<uint32_t> Ids() const {
        std::vector<uint32_t> ids;
        for (const Message& m : messages) ids.push_back(m.id);
        return ids;
    }

    std::vector<Message> messages;
    std::vector<std::vector<std::string>> answers;
    uint32_t failOn = 0;
    int32_t failWith = 0;
    // Called with each message once it is recorded, as a pane would act on it.
    std::function<void(uint32_t id)> onMessage;

private:
    zCServiceScope<zCCmdTarget> backbone_{gBackbone, this};
    zCServiceScope<zCCmdTarget> root_{gRootWidget, this};
};
