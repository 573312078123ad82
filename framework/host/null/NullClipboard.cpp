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
    try {
        text_ = text;
    } catch (const std::bad_alloc&) {
        text_.clear();
        return 5;
    }
    return 0;
}

}  // namespace host
