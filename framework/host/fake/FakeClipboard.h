#pragma once
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "framework/host/clipboard.h"

namespace host {

// A clipboard that holds `text` and `flavours` (a put of either empties the other, as
// on the system's), records every put and answers with the codes a test sets. Its
// toolkit decoding answers `converted` when `hasConverted` is set and some held type is
// not skipped, else `convertedAnswer` for such a type (2: none it decodes). Installs
// itself for its lifetime and then puts back the backend it replaced.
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
        flavours.clear();
        puts.push_back(value);
        return 0;
    }
    int32_t PutFlavours(const std::vector<ClipboardFlavour>& value) override {
        if (setAnswer != 0) return setAnswer;
        text.clear();
        flavours = value;
        flavourPuts.push_back(value);
        return 0;
    }
    int32_t ListTypes(std::vector<std::string>* types) override {
        types->clear();
        if (getAnswer != 0) return getAnswer;
        for (const ClipboardFlavour& flavour : flavours) types->push_back(flavour.type);
        return 0;
    }
    int32_t ReadFlavour(const std::string& type, std::vector<uint8_t>* bytes) override {
        bytes->clear();
        if (getAnswer != 0) return getAnswer;
        for (const ClipboardFlavour& flavour : flavours) {
            if (flavour.type != type) continue;
            if (readAnswer != 0) return readAnswer;
            *bytes = flavour.bytes;
            ++flavourReads;
            return 0;
        }
        return 2;
    }
    int32_t ReadConvertedImage(const std::vector<std::string>& skip, ClipboardImage* image) override {
        if (getAnswer != 0) return getAnswer;
        const bool other = std::any_of(flavours.begin(), flavours.end(), [&](const ClipboardFlavour& flavour) {
            return std::find(skip.begin(), skip.end(), flavour.type) == skip.end();
        });
        if (!other) return 2;
        if (!hasConverted) return convertedAnswer;
        *image = converted;
        return 0;
    }

    // Puts one flavour beside those held.
    void Hold(const std::string& type, std::vector<uint8_t> bytes) { flavours.push_back({type, std::move(bytes)}); }

    std::u16string text;
    std::vector<ClipboardFlavour> flavours;
    std::vector<std::u16string> puts;
    std::vector<std::vector<ClipboardFlavour>> flavourPuts;
    ClipboardImage converted;
    bool hasConverted = false;
    int32_t convertedAnswer = 2;
    int reads = 0;
    int flavourReads = 0;
    int32_t getAnswer = 0;
    int32_t setAnswer = 0;
    int32_t readAnswer = 0;  // ReadFlavour's alone, for a type held: the list still reads

private:
    Clipboard* previous_;
};

}  // namespace host
