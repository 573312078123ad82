#pragma once
// A clipboard with no system behind it: text and flavours stay inside this process, so
// cut, copy and paste work between the program's own parts until the window shell
// installs the system's clipboard. It decodes no image itself.

#include <string>
#include <vector>

#include "framework/host/clipboard.h"

namespace host {

class NullClipboard final : public Clipboard {
public:
    int32_t GetText(std::u16string* text) override;
    int32_t SetText(const std::u16string& text) override;
    int32_t PutFlavours(const std::vector<ClipboardFlavour>& flavours) override;
    int32_t ListTypes(std::vector<std::string>* types) override;
    int32_t ReadFlavour(const std::string& type, std::vector<uint8_t>* bytes) override;
    int32_t ReadConvertedImage(const std::vector<std::string>& skip, ClipboardImage* image) override;

private:
    // Text and flavours replace each other, as on the system's clipboard.
    std::u16string text_;
    std::vector<ClipboardFlavour> flavours_;
};

}  // namespace host
