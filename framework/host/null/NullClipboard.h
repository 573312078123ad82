#pragma once
// A clipboard with no system behind it: the text stays inside this process, so cut,
// copy and paste work between the program's own fields until the window shell installs
// the system's clipboard.

#include <string>

#include "framework/host/clipboard.h"

namespace host {

class NullClipboard final : public Clipboard {
public:
    int32_t GetText(std::u16string* text) override;
    int32_t SetText(const std::u16string& text) override;

private:
    std::u16string text_;
};

}  // namespace host
