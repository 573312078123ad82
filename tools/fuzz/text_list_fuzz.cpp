// Feeds a resource file through a memory stream to the text-list and text readers, with
// and without its directory (whose version record selects the entry form).

#include <cstddef>
#include <cstdint>
#include <string>

#include "framework/core/resource/CResourcePool.h"
#include "framework/core/text/CText.h"
#include "framework/core/text/CTextList.h"
#include "framework/core/stream/zCMemFile.h"
#include "framework/core/resource/zCResourceDirectory.h"
#include "framework/host/alert.h"
#include "framework/platform/CAppBase.h"

namespace {

// Read errors are reported; here they are expected and go nowhere.
class QuietAlert : public host::Alert {
protected:
    void ShowAlert(host::AlertKind, const std::string&, const std::string&) override {}
};

CAppBase& App() {
    static QuietAlert alert;
    static CAppBase* app = [] {
        host::SetAlert(&alert);
        CAppBase* made = new CAppBase;
        // Texts for the string-table form of the entries.
        // fuzzing: any failure is a fine answer; only crashes and leaks count
        (void)made->GetStringTable()->AddString(3000000005u, zCString(u"Short|Long||"), zCString());
        (void)made->GetStringTable()->AddString(1, zCString(u"One"), zCString());
        return made;
    }();
    return *app;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CAppBase& app = App();
    zCMemFile stream;
    if (size > 0 && stream.WriteBytes(data, static_cast<int32_t>(size)) != kSuccess) return 0;
    zCResourceDirectory directory;
    (void)directory.Build(&stream);  // fuzzing: any failure is a fine answer; only crashes and leaks count
    const int32_t count = directory.entries.size < 8 ? directory.entries.size : 8;
    for (int32_t i = 0; i < count; ++i) {
        const zCResourceEntry* entry = directory.entries.data[i];
        CTextList list;
        (void)list.GetFromRes(entry->id, &stream, &directory);
        (void)list.GetFromRes(entry->name, &stream, nullptr);
        list.GetTextById(list.GetIdAt(0));
        (void)list.RemoveById(0xFFFFFFFF);
        if (CTextList* shared = CTextList::FindOrCreateFromResByName(entry->name, &stream, &directory))
            shared->GetCurrentText();
        CText text;
        (void)text.GetFromRes(entry->id, &stream, &directory);
        (void)text.GetFromRes(entry->name, &stream, nullptr);
    }
    app.GetResourcePool(0)->DeleteAll();
    return 0;
}
