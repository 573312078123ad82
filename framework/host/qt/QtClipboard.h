#pragma once
#include "framework/host/clipboard.h"

namespace host {

// The toolkit's clipboard (the CLIPBOARD selection on X11). Works once the toolkit's
// application exists; before that text reads as empty, flavours as absent and puts
// are refused.
class QtClipboard final : public Clipboard {
public:
    int32_t GetText(std::u16string* text) override;
    int32_t SetText(const std::u16string& text) override;
    int32_t PutFlavours(const std::vector<ClipboardFlavour>& flavours) override;
    int32_t ListTypes(std::vector<std::string>* types) override;
    int32_t ReadFlavour(const std::string& type, std::vector<uint8_t>* bytes) override;
    int32_t ReadConvertedImage(const std::vector<std::string>& skip, ClipboardImage* image) override;
};

}  // namespace host
