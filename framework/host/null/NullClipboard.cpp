/*
 * Keeps either text or flavours, since each setter empties the other first. Copies that run out of
 * memory answer 5 with their destination emptied; a flavour not found answers 2.
 */
#include "framework/host/null/NullClipboard.h"

#include <new>

namespace host {

int32_t NullClipboard::GetText(std::u16string* text) {
    try {
        *text = text_;
    } catch (const std::bad_alloc&) {
        text->clear();
        return 5;
    }
    return 0;
}

int32_t NullClipboard::SetText(const std::u16string& text) {
    // Cleared before the copy, so a failed copy leaves the clipboard empty and not holding the old
    // flavours.
    flavours_.clear();
    try {
        text_ = text;
    } catch (const std::bad_alloc&) {
        text_.clear();
        return 5;
    }
    return 0;
}

int32_t NullClipboard::PutFlavours(const std::vector<ClipboardFlavour>& flavours) {
    text_.clear();
    try {
        flavours_ = flavours;
    } catch (const std::bad_alloc&) {
        flavours_.clear();
        return 5;
    }
    return 0;
}

// Lists flavours only: after SetText the list is empty, though GetText answers the text.
int32_t NullClipboard::ListTypes(std::vector<std::string>* types) {
    types->clear();
    try {
        for (const ClipboardFlavour& flavour : flavours_) types->push_back(flavour.type);
    } catch (const std::bad_alloc&) {
        types->clear();
        return 5;
    }
    return 0;
}

int32_t NullClipboard::ReadFlavour(const std::string& type, std::vector<uint8_t>* bytes) {
    bytes->clear();
    // With duplicate types, the first one in the list wins.
    for (const ClipboardFlavour& flavour : flavours_) {
        if (flavour.type != type) continue;
        try {
            *bytes = flavour.bytes;
        } catch (const std::bad_alloc&) {
            bytes->clear();
            return 5;
        }
        return 0;
    }
    return 2;
}

int32_t NullClipboard::ReadConvertedImage(const std::vector<std::string>&, ClipboardImage*) { return 2; }

}  // namespace host
