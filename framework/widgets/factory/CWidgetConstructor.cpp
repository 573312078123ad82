/*
 * Maps a widget class tag to a widget loaded from its record. Each creation falls back to the
 * application's system stream, looks the tag up in a table of creators, runs the class's creator
 * and lets a shared last step report a failure or attach the widget to its parent. Creation by
 * name alone first scans the stream for the record, takes the tag from it and then goes through
 * creation by name and tag. The table is shared by all factory objects, so replacing an entry's
 * creators affects each later creation.
 */
#include "framework/widgets/factory/CWidgetConstructor.h"

#include <string>

#include "framework/core/app/zCAppServices.h"
#include "framework/core/base/zError.h"
#include "framework/core/resource/zReadSupport.h"
#include "framework/core/resource/zResourceFile.h"
#include "framework/core/stream/zCStream.h"
#include "framework/core/text/zCString.h"
#include "framework/widgets/backdrop/CBackdrop.h"
#include "framework/widgets/coloured/CCoWidget.h"
#include "framework/widgets/image/CImWidget.h"
#include "framework/widgets/mask/CMaskWidget.h"
#include "framework/widgets/shape/CFrameWidget.h"
#include "framework/widgets/shape/CRoRectWidget.h"
#include "framework/widgets/shape/CShadWidget.h"
#include "framework/widgets/widget/CWidget.h"
#include "framework/widgets/widget/WidgetData.h"

namespace {

// A widget of class W loaded from its record, or null.
template <class W>
CWidget* MakeFromRes(uint32_t id, zCStream* file, zCResourceDirectory* directory) {
    return CreateLoadedWith<W>([&](W& widget) { return widget.LoadFromRes(id, file, directory); });
}
template <class W>
CWidget* MakeFromResByName(const zCString& name, zCStream* file, zCResourceDirectory* directory) {
    return CreateLoadedWith<W>([&](W& widget) { return widget.LoadFromResByName(name, file, directory); });
}
// Pairs the two loaders of W as a constant, so a table row needs just the class name.
template <class W>
constexpr CWidgetCreators kCreatorsOf = {&MakeFromRes<W>, &MakeFromResByName<W>};

struct FactoryClass {
    uint32_t tag;
    const char* kind;
    CWidgetCreators creators;
};

// FindClass takes the first row with a matching tag, so tags must stay unique. 'txwg' and 'tewg'
// start with empty creators: KindName knows them, but nothing can be made until SetCreators fills
// them in.
FactoryClass gClasses[] = {
    {WidgetTag("wdgt"), "widget", {&CWidget::CreateFromRes, &CWidget::CreateFromResByName}},
    {WidgetTag("bkdp"), "backdrop", kCreatorsOf<CBackdrop>},
    {WidgetTag("cowg"), "cowidget", kCreatorsOf<CCoWidget>},
    {WidgetTag("imwg"), "imwidget", kCreatorsOf<CImWidget>},
    {WidgetTag("mkwg"), "maskwidget", kCreatorsOf<CMaskWidget>},
    {WidgetTag("txwg"), "txwidget", {}},
    {WidgetTag("tewg"), "txedwidget", {}},
    {WidgetTag("rrwg"), "rorectwidget", kCreatorsOf<CRoRectWidget>},
    {WidgetTag("fmwg"), "framewidget", kCreatorsOf<CFrameWidget>},
    {WidgetTag("shwg"), "shadwidget", kCreatorsOf<CShadWidget>},
};

// The pointer leads into the table itself, which lets SetCreators change the row through it.
FactoryClass* FindClass(uint32_t tag) {
    for (FactoryClass& entry : gClasses)
        if (entry.tag == tag) return &entry;
    return nullptr;
}

// The result can still be null, when no file is given and there is no application.
zCStream* FileOrSystem(zCStream* file) {
    if (!file && gApplication) return gApplication->GetSystemResourceStream();
    return file;
}

const char* const kNoName = "No res name in widget constructor.";

// Steps shared by both creations once the class has made (or failed to make) the widget.
CWidget* Finish(CWidget* widget, const FactoryClass* entry, CWidget* parent) {
    // The kind goes into the message, for example "Widget Constructor imwidget create failed."
    if (!widget) {
        const std::string message = std::string("Widget Constructor ") + entry->kind + " create failed.";
        ReportError(kCreateObjectError, message.c_str());
        return nullptr;
    }
    // Until AddChild succeeds the widget belongs to this function, so a refusal deletes it.
    // Without a parent the caller gets a widget attached to nothing.
    if (parent) {
        zResult result = parent->AddChild(widget, 0);
        if (result != kSuccess) {
            ReportError(result, "Widget Constructor parent add failed.");
            delete widget;
            return nullptr;
        }
    }
    return widget;
}

// A tag the factory can make now, or null after the report.
const FactoryClass* MakeableClass(uint32_t tag, bool byName) {
    // Tests just the function the caller is about to use, so a tag with one creator installed can
    // be made that way even though CanCreate answers 0 for it.
    const FactoryClass* entry = FindClass(tag);
    if (entry && (byName ? entry->creators.fromResByName != nullptr : entry->creators.fromRes != nullptr)) return entry;
    ReportError(kCreateObjectError, "Unrecognised type in widget constructor.");
    return nullptr;
}

}  // namespace

CWidget* CWidgetConstructor::CreateFromRes(uint32_t id, uint32_t tag, CWidget* parent, zCStream* file) {
    file = FileOrSystem(file);
    const FactoryClass* entry = MakeableClass(tag, false);
    if (!entry) return nullptr;
    return Finish(entry->creators.fromRes(id, file, nullptr), entry, parent);
}

CWidget* CWidgetConstructor::CreateFromResByName(const zCString& name, uint32_t tag, CWidget* parent,
                                                 zCStream* file) {
    file = FileOrSystem(file);
    // Checked before the tag, so an empty name is reported as such even when the tag is unknown
    // too.
    if (name.Length() == 0) {
        ReportError(kBadParameter, kNoName);
        return nullptr;
    }
    const FactoryClass* entry = MakeableClass(tag, true);
    if (!entry) return nullptr;
    return Finish(entry->creators.fromResByName(name, file, nullptr), entry, parent);
}

CWidget* CWidgetConstructor::CreateByName(const zCString& name, zCStream* file) {
    file = FileOrSystem(file);
    if (!IsStreamOpen(file)) {
        ReportError(kInvalidFile, "Widget construct input error");
        return nullptr;
    }
    // The scan starts at the beginning, so the caller's position in the stream is lost.
    zResult result = file->Rewind();
    if (result == kSuccess && name.Length() == 0) {
        ReportError(kBadParameter, kNoName);
        return nullptr;
    }
    const int64_t length = file->GetLength64();
    while (result == kSuccess && !file->IsAtEnd()) {
        zResourceRecord record;
        if ((result = ReadRecordHeader(file, length, &record)) != kSuccess) break;
        // A version record holds a version word, not an id and a name.
        if (record.tag != kVersionTag) {
            // The id comes before the name in the record; it is read here only to reach the name.
            uint32_t id = 0;
            zCString recordName;
            if ((result = file->ReadU32(&id)) != kSuccess) break;
            if ((result = ReadRecordName(file, record, &recordName)) != kSuccess) break;
            if (SameText(recordName, name)) {
                // The first match ends the scan, even if its tag turns out not to be makeable. The
                // stream goes back to the start because the creator searches for the record by
                // name itself.
                if ((result = file->Rewind()) != kSuccess) break;
                return CreateFromResByName(name, record.tag, nullptr, file);
            }
        }
        // Goes to the record's end however much of it was read above, so version records and other
        // names are skipped alike.
        result = file->Seek(record.end);
    }
    // Reaching the end without a match leaves the result at kSuccess, so a missing name gives null
    // with no report.
    if (result != kSuccess) ReportError(result, "Widget construct input error");
    return nullptr;
}

// The pair handed back can be passed in again to restore the earlier state. An unknown tag leaves
// the replaced pair unwritten.
zResult CWidgetConstructor::SetCreators(uint32_t tag, const CWidgetCreators& creators, CWidgetCreators* replaced) {
    FactoryClass* entry = FindClass(tag);
    if (!entry) return kBadParameter;
    if (replaced) *replaced = entry->creators;
    entry->creators = creators;
    return kSuccess;
}

const char* CWidgetConstructor::KindName(uint32_t tag) {
    const FactoryClass* entry = FindClass(tag);
    return entry ? entry->kind : nullptr;
}

int32_t CWidgetConstructor::CanCreate(uint32_t tag) {
    const FactoryClass* entry = FindClass(tag);
    return entry && entry->creators.fromRes && entry->creators.fromResByName ? 1 : 0;
}
