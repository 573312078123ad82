// The preferences file: a run of tagged chunks without a header, written at quit and
// read at start-up. Every payload is read through a view bounded by its chunk, so a
// damaged size or a short payload cannot reach the next chunk.

#include <cmath>
#include <vector>

#include "app/core/CoreMessages.h"
#include "app/core/app/CPGXApp.h"
#include "app/core/backbone/CPGXBackbone.h"
#include "app/core/backdrop/CPGXBackdrop.h"
#include "app/core/file/PaintingFile.h"
#include "app/paint/paper/CCanvasInfo.h"
#include "app/tools/ToolMessages.h"
#include "app/tools/base/CToolBase.h"
#include "framework/FileIO/zCFPath.h"
#include "framework/FileIO/zCFolderRef.h"
#include "framework/FileIO/zCSaveBeside.h"
#include "framework/FileIO/zSpecialFolders.h"
#include "framework/core/stream/zCFile.h"
#include "framework/core/stream/zCMemFile.h"
#include "framework/core/stream/zCStreamView.h"
#include "framework/core/stream/zChunk.h"
#include "framework/core/math/zMath.h"
#include "framework/shell/CWindowBase.h"

namespace {

// Chunks the painting file shares with this file (the current tool, a tool's settings,
// the sheen) are named in PaintingFile.h.
constexpr uint32_t kTag3013 = 0xFF003013;  // sounds on
constexpr uint32_t kTag3094 = 0xFF003094;  // pane animation on
constexpr uint32_t kTag301B = 0xFF00301B;  // current colour
constexpr uint32_t kTag3022 = 0xFF003022;  // the window hides the system UI
constexpr uint32_t kTag3021 = 0xFF003021;  // the window is laid out full screen
constexpr uint32_t kTag301F = 0xFF00301F;  // pressure-curve bias
constexpr uint32_t kTag30A0 = 0xFF0030A0;  // the menu bar's switch
constexpr uint32_t kTag3020 = 0xFF003020;  // colour picker mode
constexpr uint32_t kTag3095 = 0xFF003095;  // tool outline hidden
constexpr uint32_t kTag3202 = 0xFF003202;  // alternative cursor
constexpr uint32_t kTag3096 = 0xFF003096;  // colour picker placement
constexpr uint32_t kTag3097 = 0xFF003097;  // tool picker placement
constexpr uint32_t kTag3099 = 0xFF003099;  // menu bar placement
constexpr uint32_t kTag309A = 0xFF00309A;  // tool controls placement
constexpr uint32_t kTag309E = 0xFF00309E;  // tool controls top / backdrop height
constexpr uint32_t kTag3305 = 0xFF003305;  // layer stack placement
constexpr uint32_t kTag3306 = 0xFF003306;  // layer stack bottom edge
constexpr uint32_t kTag3A00 = 0xFF003A00;  // toolbox placement
constexpr uint32_t kTag3900 = 0xFF003900;  // recent-files maximum
constexpr uint32_t kTag3901 = 0xFF003901;  // one recent file
constexpr uint32_t kTag30A1 = 0xFF0030A1;  // backdrop colour
constexpr uint32_t kTag3403 = 0xFF003403;  // size unit
constexpr uint32_t kTag3203 = 0xFF003203;  // automatic update check
constexpr uint32_t kTag3204 = 0xFF003204;  // last update check
constexpr uint32_t kTag3205 = 0xFF003205;  // the update server, when not the built-in one
constexpr uint32_t kTag3206 = 0xFF003206;  // the update request key, when not the built-in one
constexpr uint32_t kTag3700 = 0xFF003700;  // one stencil file

constexpr uint32_t kPreferencesReadFailedId = 0xB2D05E0C;
constexpr uint32_t kApplicationFolderId = 0xB2D05E01;

const char16_t kBlanks[] = u"\t \n\r";

// The placement chunks of the docked panes.
struct PlacementChunk {
    uint32_t tag;
    CPaneKind kind;
};
constexpr PlacementChunk kPlacements[] = {
    {kTag3096, CPaneKind::kColourPicker}, {kTag3097, CPaneKind::kToolPicker}, {kTag3099, CPaneKind::kMenuBar},
    {kTag309A, CPaneKind::kToolControls},
};

// A 32-bit payload; false when the payload holds fewer than 4 bytes.
template <class T>
bool ReadWord(zCStream* payload, T* value) {
    if (payload->GetLength64() < 4) return false;
    return payload->ReadBytes(value, 4) == kSuccess;
}

// A string payload: its UTF-16 units up to a zero unit, without the line end.
bool ReadText(zCStream* payload, zCString* text) {
    const int64_t length = payload->GetLength64();
    if (length < 0 || length > (1 << 24)) return false;
    std::vector<uint8_t> bytes(static_cast<size_t>(length));
    if (length > 0 && payload->ReadBytes(bytes.data(), static_cast<int32_t>(length)) != kSuccess) return false;
    std::u16string units;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const char16_t unit = static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8));
        if (unit == 0) break;
        units.push_back(unit);
    }
    if (text->Assign(units.c_str()) != kSuccess) return false;
    text->Trim(zCString(kBlanks));
    return true;
}

CToolBase* FindToolById(int32_t id) {
    zCArray<CToolBase*> tools;
    if (Query(MsgTo::kBackbone, kMsgToolList, nullptr, &tools) != kSuccess) return nullptr;
    for (int32_t i = 0; i < tools.size; ++i)
        if (tools.data[i] && tools.data[i]->toolId == id) return tools.data[i];
    return nullptr;
}

}  // namespace

zCString CPGXBackdrop::PreferencesPath() {
    zCFolderRef folder;
    if (GetPreferencesFolder(folder) != kSuccess) return zCString(u"");
    zCString path = folder.GetPath();
    (void)path.Append(u"Tessivar/");  // only out of memory fails: the text is then left short
    (void)path.Append(PresetStringField(kApplicationFolderId));
    (void)path.Append(u"/Kelvran.prs");
    return path;
}

zResult CPGXBackdrop::WritePreferences() {
    zCFolderRef folder;
    if (GetPreferencesFolder(folder) != kSuccess) return kSuccess;
    if (folder.Append(zCString(u"Tessivar")) != kSuccess || folder.Create() != kSuccess) return kSuccess;
    zCFolderRef appFolder(folder);
    zCString name = PresetStringField(kApplicationFolderId);
    if (appFolder.Append(name) != kSuccess || appFolder.Create() != kSuccess) return kSuccess;
    zCString path = appFolder.GetPath();
    (void)path.Append(u"Kelvran.prs");  // only out of memory fails: the text is then left short
    zCFile file;
    zCSaveBeside beside;
    if (beside.Begin(zCFPath(path), file) != kSuccess) return kSuccess;
    if (const zResult r = WritePreferencesTo(&file)) return r;
    return beside.Commit(file);
}

zResult CPGXBackdrop::WritePreferencesTo(zCStream* s) {
    zResult r = WriteU32Chunk(s, kTag3013, soundsEnabled ? 1 : 0);
    if (r == kSuccess) r = WriteU32Chunk(s, kTag3094, paneAnimationEnabled ? 1 : 0);
    if (r) return r;
    int32_t toolId = 0;
    if ((r = Query(MsgTo::kBackbone, kMsgCurrentToolId, this, &toolId)) != kSuccess) return r;
    if ((r = WriteU32Chunk(s, kTag3004, static_cast<uint32_t>(toolId))) != kSuccess) return r;

    zCArray<CToolBase*> tools;
    if (Query(MsgTo::kBackbone, kMsgToolList, this, &tools) == kSuccess) {
        for (int32_t i = 0; i < tools.size; ++i) {
            if (!tools.data[i]) continue;
            zCMemFile block;
            if ((r = tools.data[i]->WriteSettings(&block)) != kSuccess) return r;
            const int64_t size = block.GetSize();
            std::vector<uint8_t> bytes(static_cast<size_t>(size));
            if ((r = block.Rewind()) != kSuccess) return r;
            if (size > 0 && (r = block.ReadBytes(bytes.data(), static_cast<int32_t>(size))) != kSuccess) return r;
            if ((r = WriteDataChunk(s, kTag3082, bytes.data(), static_cast<int32_t>(size))) != kSuccess) return r;
        }
    }

    uint32_t colour = 0;
    if ((r = Query(MsgTo::kBackbone, kMsgBackbone0014, this, &colour)) != kSuccess) return r;
    if ((r = WriteU32Chunk(s, kTag301B, colour | 0xFF000000u)) != kSuccess) return r;
    float sheen = 0;
    if ((r = Query(MsgTo::kBackbone, kMsgPane1055, this, &sheen)) != kSuccess) return r;
    if ((r = WriteFloatChunk(s, kTag308E, sheen)) != kSuccess) return r;

    CWindowBase* window = GetCurrentWindowGlobal();
    if ((r = WriteU32Chunk(s, kTag3022, window ? window->IsSystemUIHidden() : 0)) != kSuccess) return r;
    if ((r = WriteU32Chunk(s, kTag3021, window ? window->IsFullScreenLayout() : 0)) != kSuccess) return r;
    float bias = 0.5f;
    Query(MsgTo::kBackbone, kMsgBackbone0025, this, &bias);
    if ((r = WriteFloatChunk(s, kTag301F, bias)) != kSuccess) return r;
    int32_t menuSwitch = 1;
    Query(MsgTo::kBackbone, kMsgBackbone1054, this, &menuSwitch);
    if ((r = WriteU32Chunk(s, kTag30A0, static_cast<uint32_t>(menuSwitch))) != kSuccess) return r;
    uint32_t pickerMode = 0;
    // a picker that cannot tell keeps the default mode
    if (CBackdropPane* picker = Pane(CPaneKind::kColourPicker)) (void)picker->GetPickerMode(&pickerMode);
    if ((r = WriteU32Chunk(s, kTag3020, pickerMode)) != kSuccess) return r;
    if ((r = WriteU32Chunk(s, kTag3095, cursorManager.outlineHidden)) != kSuccess) return r;
    if ((r = WriteU32Chunk(s, kTag3202, cursorManager.altCursor)) != kSuccess) return r;

    for (const PlacementChunk& chunk : kPlacements) {
        if (CBackdropPane* pane = Pane(chunk.kind))
            if ((r = WriteU32Chunk(s, chunk.tag, pane->GetPlacement())) != kSuccess) return r;
        if (chunk.kind != CPaneKind::kToolControls) continue;
        CBackdropPane* controls = Pane(CPaneKind::kToolControls);
        CWidget* root = controls ? controls->GetRootWidget() : nullptr;
        const float top = root && GetHeight() > 0 ? static_cast<float>(root->bounds.top) / GetHeight() : 0.0f;
        if ((r = WriteFloatChunk(s, kTag309E, top)) != kSuccess) return r;
    }
    if (CBackdropPane* stack = Pane(CPaneKind::kLayerStack)) {
        if ((r = WriteU32Chunk(s, kTag3305, stack->GetPlacement())) != kSuccess) return r;
        CWidget* root = stack->GetRootWidget();
        if ((r = WriteU32Chunk(s, kTag3306, root ? static_cast<uint32_t>(root->bounds.bottom) : 0)) != kSuccess)
            return r;
    }
    if (CBackdropPane* toolbox = Pane(CPaneKind::kToolbox))
        if ((r = WriteU32Chunk(s, kTag3A00, toolbox->GetPlacement())) != kSuccess) return r;

    int32_t maximum = 0;
    if (Query(MsgTo::kBackbone, kMsgNotify1096, this, &maximum) == kSuccess)
        if ((r = WriteU32Chunk(s, kTag3900, static_cast<uint32_t>(maximum))) != kSuccess) return r;
    int32_t count = 0;
    if (Query(MsgTo::kBackbone, kMsgNotify1094, this, &count) == kSuccess) {
        // Oldest first: read back, each goes to the front, so the order returns.
        for (int32_t i = count; i >= 0; --i) {
            CRecentFileQuery entry;
            entry.index = i;
            if (Query(MsgTo::kBackbone, kMsgBackbone1095, this, &entry) != kSuccess) continue;
            zCString path = entry.path.Trimmed(zCString(kBlanks));
            if (path.Length() == 0) continue;
            if ((r = WriteStringChunk(s, kTag3901, path)) != kSuccess) return r;
        }
    }
    if ((r = WriteI32Chunk(s, kTag30A1, static_cast<int32_t>(backgroundColour))) != kSuccess) return r;
    if ((r = WriteU32Chunk(s, kTag3403, static_cast<uint32_t>(sizeUnit))) != kSuccess) return r;
    int32_t autoCheck = 1;
    Query(MsgTo::kBackbone, kMsgBackbone1076, this, &autoCheck);
    if ((r = WriteU32Chunk(s, kTag3203, static_cast<uint32_t>(autoCheck))) != kSuccess) return r;
    if ((r = WriteI32Chunk(s, kTag3204, lastUpdateCheck)) != kSuccess) return r;
    if (auto* backbone = dynamic_cast<CPGXBackbone*>(gBackbone.Get())) {
        if (backbone->IsUpdateServerChanged() && (r = WriteStringChunk(s, kTag3205, backbone->GetUpdateServer())) != kSuccess)
            return r;
        if (backbone->IsUpdateKeyChanged() && (r = WriteStringChunk(s, kTag3206, backbone->GetUpdateKey())) != kSuccess)
            return r;
    }

    zCArray<zCString> pickerPaths;
    const zCArray<zCString>* paths = &stencilPaths;
    if (CBackdropPane* picker = Pane(CPaneKind::kStencilPicker))
        if (picker->GetStencilPaths(&pickerPaths) == kSuccess) paths = &pickerPaths;
    for (int32_t i = 0; i < paths->size; ++i)
        if ((r = WriteStringChunk(s, kTag3700, paths->data[i])) != kSuccess) return r;
    return kSuccess;
}

zResult CPGXBackdrop::ReadPreferences() {
    zCFolderRef folder;
    if (GetPreferencesFolder(folder) != kSuccess) return kSuccess;
    zCFile file;
    if (file.Open(zCFPath(PreferencesPath()), zCFile::kReadOnly) != kSuccess) return kHandledResult;
    return ReadPreferencesFrom(&file);
}

zResult CPGXBackdrop::ReadPreferencesFrom(zCStream* stream) {
    if (!stream || stream->Rewind() != kSuccess) return kSuccess;
    const int64_t length = stream->GetLength64();
    while (!stream->IsAtEnd()) {
        uint32_t tag = 0;
        const int64_t start = stream->Tell();
        if (length - start < kChunkHeaderSize) break;
        const zResult r = stream->ReadU32(&tag);
        if (r == kHandledResult) break;
        if (r != kSuccess) {
            ReportAppError(r, kPreferencesReadFailedId);
            break;
        }
        int64_t size = 0;
        if (stream->IsAtEnd() || stream->ReadI64(&size) != kSuccess) break;
        const int64_t payload = stream->Tell();
        // A chunk whose end lies beyond the file is damage: nothing after it is read.
        if (payload < 0 || size < 0 || size > length - payload) break;
        zCStreamView view(stream, payload, size);
        ApplyPreference(tag, &view);
        if (stream->Seek(payload + size) != kSuccess) break;
    }
    return kSuccess;
}

void CPGXBackdrop::ApplyPreference(uint32_t tag, zCStream* payload) {
    uint32_t word = 0;
    float value = 0;
    zCString text;
    const auto readFloat = [&] { return ReadWord(payload, &value) && std::isfinite(value); };
    for (const PlacementChunk& chunk : kPlacements) {
        if (tag != chunk.tag) continue;
        if (ReadWord(payload, &word) && word != 0)
            // pane layout is best effort: a pane that cannot move keeps its place
            if (CBackdropPane* pane = Pane(chunk.kind)) (void)pane->SetPlacement(1, 0);
        return;
    }
    switch (tag) {
        case kTag3013:
            if (ReadWord(payload, &word)) soundsEnabled = word == 1;
            break;
        case kTag3094:
            if (ReadWord(payload, &word)) paneAnimationEnabled = word == 1;
            break;
        case kTag3004:
            if (ReadWord(payload, &word)) currentToolId = static_cast<int32_t>(word);
            break;
        case kTag3082: {
            int32_t id = 0;
            if (!ReadWord(payload, &id)) break;
            CToolBase* tool = FindToolById(id);
            if (!tool || payload->Seek(0) != kSuccess) break;
            (void)tool->ReadSettings(payload);
            break;
        }
        case kTag301B:
            if (ReadWord(payload, &word)) Send(MsgTo::kBackbone, kMsgCurrentColour, this, word | 0xFF000000u);
            break;
        case kTag308E:
            if (readFloat()) Send(MsgTo::kBackbone, kMsgPane1055, this, &value);
            break;
        case kTag3022:
            if (ReadWord(payload, &word))
                if (CWindowBase* window = GetCurrentWindowGlobal()) window->SetSystemUIHiddenFlag(static_cast<int32_t>(word));
            break;
        case kTag3021:
            if (!ReadWord(payload, &word)) break;
            if (CWindowBase* window = GetCurrentWindowGlobal()) {
                if (word != 0)
                    (void)window->SetPlacement(kWindowPlaceFullScreen, zCFPoint(-1.0f, -1.0f), zCFPoint(-1.0f, -1.0f));
                else
                    (void)window->SetPlacement(kWindowPlaceCentreX | kWindowPlaceCentreY, zCFPoint(1024.0f, 768.0f),
                                               zCFPoint(-1.0f, -1.0f));
            }
            break;
        case kTag301F:
            if (readFloat()) Send(MsgTo::kBackbone, kMsgBackbone0025, this, &value);
            break;
        case kTag30A0:
            if (ReadWord(payload, &word)) {
                int32_t menuSwitch = static_cast<int32_t>(word);
                Send(MsgTo::kBackbone, kMsgBackbone1054, this, &menuSwitch);
            }
            break;
        case kTag3020:
            if (ReadWord(payload, &word))
                // a mode the picker refuses leaves its own
                if (CBackdropPane* picker = Pane(CPaneKind::kColourPicker)) (void)picker->SetPickerMode(word);
            break;
        case kTag3095:
            if (ReadWord(payload, &word)) cursorManager.SetOutlineHidden(static_cast<int32_t>(word));
            break;
        case kTag3202:
            if (ReadWord(payload, &word)) cursorManager.SetAltCursor(static_cast<int32_t>(word));
            break;
        case kTag309E: {
            CBackdropPane* controls = Pane(CPaneKind::kToolControls);
            CWidget* root = controls ? controls->GetRootWidget() : nullptr;
            if (!root || !readFloat()) break;
            const int32_t height = GetHeight();
            int32_t y = RoundHalfAway(static_cast<float>(height) * value);
            const int32_t lowest = height - root->GetHeight();
            if (y > lowest) y = lowest;
            if (y < 0) y = 0;
            (void)root->SetY(y, 0);
            break;
        }
        case kTag3305:
        case kTag3A00:
            if (ReadWord(payload, &word) && word != 0)
                if (CBackdropPane* pane = Pane(tag == kTag3305 ? CPaneKind::kLayerStack : CPaneKind::kToolbox))
                    // pane layout is best effort: a pane that cannot move keeps its place
                    (void)pane->SetPlacement(1, 0);
            break;
        case kTag3306:
            if (ReadWord(payload, &word))
                // pane layout is best effort: a pane that cannot move keeps its place
                if (CBackdropPane* stack = Pane(CPaneKind::kLayerStack)) (void)stack->SetTop(static_cast<int32_t>(word));
            break;
        case kTag3900:
            if (ReadWord(payload, &word)) {
                int32_t maximum = static_cast<int32_t>(word);
                if (maximum < 0) maximum = 0;
                if (maximum > 100) maximum = 100;
                Send(MsgTo::kBackbone, kMsgNotify1096, this, &maximum);
            }
            break;
        case kTag3901:
            if (ReadText(payload, &text)) Send(MsgTo::kBackbone, kMsgNotify1092, this, &text);
            break;
        case kTag30A1:
            if (ReadWord(payload, &word)) {
                backgroundColour = word;
                (void)InvalidateBounds(0);
            }
            break;
        case kTag3403:
            if (ReadWord(payload, &word)) sizeUnit = static_cast<int32_t>(word);
            break;
        case kTag3203:
            if (ReadWord(payload, &word)) {
                int32_t check = static_cast<int32_t>(word);
                Send(MsgTo::kBackbone, kMsgBackbone1076, this, &check);
            }
            break;
        case kTag3204:
            if (ReadWord(payload, &word)) lastUpdateCheck = static_cast<int32_t>(word);
            break;
        case kTag3205:
        case kTag3206:
            if (!ReadText(payload, &text)) break;
            if (auto* backbone = dynamic_cast<CPGXBackbone*>(gBackbone.Get())) {
                if (tag == kTag3205)
                    backbone->SetUpdateServer(text);
                else
                    backbone->SetUpdateKey(text);
            }
            break;
        case kTag3700:
            if (ReadText(payload, &text)) (void)stencilPaths.Add(text);
            break;
        default:
            break;
    }
}
