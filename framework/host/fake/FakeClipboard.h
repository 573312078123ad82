#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "framework/host/clipboard.h"

namespace host {

// A clipboard that holds `text`, records every text put on it and answers with the
// codes a test sets. Installs itself for its lifetime and then puts back the backend it
// replaced.
class FakeClipboard final : public Clipboard {
public:
    FakeClipboard() : previous_(SetClipboard(this)) {}
    ~FakeClipboard() override { SetClipboard(previous_); }
    FakeClipboard(const FakeClipboard&) = delete;
    FakeClipboard& operator=(const FakeClipboard&) = delete;

    int32_t GetText(std::u16string* out) override {
        ++reads;
        if (getAnswer != 0) {
            out->clear();
            return getAnswer;
        }
        *out = text;
        return 0;
    }
    int32_t SetText(const std::u16string& value) override {
        if (setAnswer != 0) return setAnswer;
        text = value;
        puts.push_back(value);
        return 0;
    }

    std::u16string text;
    std::vector<std::u16string> puts;
    int reads = 0;
    int32_t getAnswer = 0;
    int32_t setAnswer = 0;

private:
    Clipboard* previous_;
};

}  // namespace host
