// The preferences file: a run of tagged chunks without a header, written at quit and
// read at start-up. Every payload is read through a view bounded by its chunk, so a
// damaged size or a short payload cannot reach the next chunk.

#include <algorithm>
#include <cmath>
#include <vector>

#include "app/core/CoreMessages.h"
#include "app/core/app/CPGXApp.h"
#include "app/core/backbone/CPGXBackbone.h"
#include "app/core/backdrop/CPGXBackdrop.h"
#include "app/core/backdrop/PreferenceRow.h"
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

// Shown when a tag cannot be read for any reason but kHandledResult.
constexpr uint32_t kPreferencesReadFailedId = 0xB2D05E0C;
// Names the inner folder of the preferences path. PreferencesPath and WritePreferences both read
// it, so the file is looked for where it was written.
constexpr uint32_t kApplicationFolderId = 0xB2D05E01;

// Cut from a recent file's path before it is written and from every text payload after it is read,
// so stray line ends do not become part of a path.
const char16_t kBlanks[] = u"\t \n\r";

// The placement chunks of the docked panes: 0 expanded, 1 collapsed, written only for a
// pane that exists.
struct PlacementChunk {
    uint32_t tag;
    CPaneKind kind;
};
// Reading and writing both find their pane here by tag. A placement row added to PreferenceRows
// needs an entry in this table too, or its chunk is neither written nor applied.
constexpr PlacementChunk kPlacements[] = {
    {kTag3096, CPaneKind::kColourPicker}, {kTag3097, CPaneKind::kToolPicker}, {kTag3099, CPaneKind::kMenuBar},
    {kTag309A, CPaneKind::kToolControls}, {kTag3305, CPaneKind::kLayerStack}, {kTag3A00, CPaneKind::kToolbox},
};

// Gives null both for a tag outside the table and for a pane the backdrop does not have, so
// callers handle the two alike.
CBackdropPane* PlacedPane(CPGXBackdrop& backdrop, uint32_t tag) {
    for (const PlacementChunk& chunk : kPlacements)
        if (chunk.tag == tag) return backdrop.Pane(chunk.kind);
    return nullptr;
}

// A 32-bit payload; false when the payload holds fewer than 4 bytes.
template <class T>
bool ReadWord(zCStream* payload, T* value) {
    // The length is that of the chunk's view, so a short payload fails here and leaves the value
    // untouched. A longer one passes, and its first 4 bytes are used. The bytes are copied as they
    // are, so T has to be a type of exactly 4 bytes.
    if (payload->GetLength64() < 4) return false;
    return payload->ReadBytes(value, 4) == kSuccess;
}

// A float payload that is a finite number.
bool ReadFinite(zCStream* payload, float* value) { return ReadWord(payload, value) && std::isfinite(*value); }

// Any word but 0 collapses the pane: 1 and 5 both give placement 1. A word of 0 does nothing, so a
// pane that is already collapsed is not expanded by it.
void ReadPlacement(CPGXBackdrop& backdrop, zCStream* payload, uint32_t tag) {
    uint32_t word = 0;
    if (ReadWord(payload, &word) && word != 0)
        // pane layout is best effort: a pane that cannot move keeps its place
        if (CBackdropPane* pane = PlacedPane(backdrop, tag)) (void)pane->SetPlacement(1, 0);
}

// A pane that does not exist counts as success, because an error here would end the writing of the
// whole file.
zResult WritePlacement(CPGXBackdrop& backdrop, zCStream* file, uint32_t tag) {
    CBackdropPane* pane = PlacedPane(backdrop, tag);
    return pane ? WriteU32Chunk(file, tag, pane->GetPlacement()) : kSuccess;
}

// A string payload: its UTF-16 units up to a zero unit, without the line end.
bool ReadText(zCStream* payload, zCString* text) {
    const int64_t length = payload->GetLength64();
    // The limit is 16,777,216 bytes. It keeps a damaged size from asking for a huge buffer and
    // keeps the cast to int32_t below in range.
    if (length < 0 || length > (1 << 24)) return false;
    std::vector<uint8_t> bytes(static_cast<size_t>(length));
    // An empty payload skips the read and ends as an empty text with true, so callers can receive
    // an empty string.
    if (length > 0 && payload->ReadBytes(bytes.data(), static_cast<int32_t>(length)) != kSuccess) return false;
    std::u16string units;
    // Units are put together low byte first, whatever the machine's own order: the bytes 41 00
    // give 0x0041, the letter A. An odd last byte is dropped, so 5 bytes give two units.
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const char16_t unit = static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8));
        if (unit == 0) break;
        units.push_back(unit);
    }
    if (text->Assign(units.c_str()) != kSuccess) return false;
    text->Trim(zCString(kBlanks));
    return true;
}

// Null when the list cannot be had or no tool carries the id. The settings chunk of a tool that is
// no longer in the list is then passed over.
CToolBase* FindToolById(int32_t id) {
    zCArray<CToolBase*> tools;
    if (Query(MsgTo::kBackbone, kMsgToolList, nullptr, &tools) != kSuccess) return nullptr;
    for (int32_t i = 0; i < tools.size; ++i)
        if (tools.data[i] && tools.data[i]->toolId == id) return tools.data[i];
    return nullptr;
}

// Null when there is no backbone or it is of another class; the rows that use it test for that.
CPGXBackbone* Backbone() { return dynamic_cast<CPGXBackbone*>(gBackbone.Get()); }

// Each tool's settings block as the tool writes it, one chunk each.
zResult WriteToolSettings(zCCmdTarget* sender, zCStream* s, uint32_t tag) {
    zCArray<CToolBase*> tools;
    // Without a tool list no settings chunks are written, but the rest of the file still is.
    if (Query(MsgTo::kBackbone, kMsgToolList, sender, &tools) != kSuccess) return kSuccess;
    for (int32_t i = 0; i < tools.size; ++i) {
        if (!tools.data[i]) continue;
        // The tool writes into memory first, because the chunk needs its size along with its bytes
        // and the tool's block has no fixed length.
        zCMemFile block;
        zResult r = tools.data[i]->WriteSettings(&block);
        // Unlike a missing tool list, a tool that fails to write its block ends the whole write
        // with its error.
        if (r != kSuccess) return r;
        const int64_t size = block.GetSize();
        std::vector<uint8_t> bytes(static_cast<size_t>(size));
        // Writing left the position at the end of the block, so without the rewind the read below
        // would find nothing.
        if ((r = block.Rewind()) != kSuccess) return r;
        if (size > 0 && (r = block.ReadBytes(bytes.data(), static_cast<int32_t>(size))) != kSuccess) return r;
        if ((r = WriteDataChunk(s, tag, bytes.data(), static_cast<int32_t>(size))) != kSuccess) return r;
    }
    return kSuccess;
}

// The recent files, oldest first, trimmed; empty entries are left out.
zResult WriteRecentFiles(zCCmdTarget* sender, zCStream* s, uint32_t tag) {
    // A count that cannot be had leaves the recent files out and lets the remaining rows be
    // written.
    int32_t count = 0;
    if (Query(MsgTo::kBackbone, kMsgRecentFileCount, sender, &count) != kSuccess) return kSuccess;
    for (int32_t i = count; i >= 0; --i) {
        CRecentFileQuery entry;
        entry.index = i;
        // An entry the backbone does not give is passed over, and the loop goes on with the next
        // newer one.
        if (Query(MsgTo::kBackbone, kMsgRecentFileAt, sender, &entry) != kSuccess) continue;
        zCString path = entry.path.Trimmed(zCString(kBlanks));
        if (path.Length() == 0) continue;
        if (const zResult r = WriteStringChunk(s, tag, path)) return r;
    }
    return kSuccess;
}

}  // namespace

// Only builds the path and creates no folder, so reading leaves the disk as it was. The result is
// an empty string when the preferences folder cannot be found. Nothing is put between GetPath's
// text and the next name, so that text has to end in a separator.
zCString CPGXBackdrop::PreferencesPath() {
    zCFolderRef folder;
    if (GetPreferencesFolder(folder) != kSuccess) return zCString(u"");
    zCString path = folder.GetPath();
    path += u"Tessivar/";
    path += PresetStringField(kApplicationFolderId);
    path += u"/Kelvran.prs";
    return path;
}

// Makes the two folder levels in turn, then writes the file. A folder that cannot be made, or a
// file that cannot be begun, returns kSuccess with nothing written; the errors returned are those
// of the rows and of the commit.
zResult CPGXBackdrop::WritePreferences() {
    zCFolderRef folder;
    if (MakePreferencesFolder(folder) != kSuccess) return kSuccess;
    if (folder.Append(zCString(u"Tessivar")) != kSuccess || folder.Create() != kSuccess) return kSuccess;
    // A copy is extended, so the outer folder's reference stays as it is.
    zCFolderRef appFolder(folder);
    zCString name = PresetStringField(kApplicationFolderId);
    if (appFolder.Append(name) != kSuccess || appFolder.Create() != kSuccess) return kSuccess;
    zCString path = appFolder.GetPath();
    path += u"Kelvran.prs";
    zCFile file;
    zCSaveBeside beside;
    if (beside.Begin(zCFPath(path), file) != kSuccess) return kSuccess;
    // A row's error returns before Commit, so a half-written file is not committed.
    if (const zResult r = WritePreferencesTo(&file)) return r;
    return beside.Commit(file);
}

// Rows are written in table order, and the reader applies chunks in file order, so the table's
// order is also the order of the settings at start-up. The recent-files maximum, for example, is
// set before the files are added. The first row to fail stops the run.
zResult CPGXBackdrop::WritePreferencesTo(zCStream* s) {
    for (const PreferenceRow& row : PreferenceRows())
        if (const zResult r = row.write(*this, s, row.tag)) return r;
    return kSuccess;
}

// A file that cannot be opened, as on a first start, gives kHandledResult, which sets it apart
// from a file that was read. A missing preferences folder gives kSuccess.
zResult CPGXBackdrop::ReadPreferences() {
    zCFolderRef folder;
    if (GetPreferencesFolder(folder) != kSuccess) return kSuccess;
    zCFile file;
    if (file.Open(zCFPath(PreferencesPath()), zCFile::kReadOnly) != kSuccess) return kHandledResult;
    return ReadPreferencesFrom(&file);
}

// Walks the chunks from the start and hands each payload to the row with its tag. Damage ends the
// walk without an error: what was applied before it stays, and the result is still kSuccess.
zResult CPGXBackdrop::ReadPreferencesFrom(zCStream* stream) {
    if (!stream || stream->Rewind() != kSuccess) return kSuccess;
    const int64_t length = stream->GetLength64();
    while (!stream->IsAtEnd()) {
        uint32_t tag = 0;
        const int64_t start = stream->Tell();
        // Too few bytes left for a tag and a size is the end of the run, not a failure to report.
        if (length - start < kChunkHeaderSize) break;
        const zResult r = stream->ReadU32(&tag);
        // This result ends the loop quietly; other failures of the tag read are reported to the
        // user first.
        if (r == kHandledResult) break;
        if (r != kSuccess) {
            ReportAppError(r, kPreferencesReadFailedId);
            break;
        }
        int64_t size = 0;
        if (stream->IsAtEnd() || stream->ReadI64(&size) != kSuccess) break;
        // The size is compared with the bytes that remain, not added to the position, because a
        // damaged size near the top of int64_t would overflow the sum. With a length of 100 and a
        // payload at 40, a size of 60 is accepted and 61 ends the reading.
        const int64_t payload = stream->Tell();
        // A chunk whose end lies beyond the file is damage: nothing after it is read.
        if (payload < 0 || size < 0 || size > length - payload) break;
        zCStreamView view(stream, payload, size);
        // A tag without a row matches nothing and its chunk is skipped, so a file with unknown
        // chunks can still be read. Changing a tag's value therefore drops the setting stored
        // under the old one. The first matching row wins, so tags must not repeat.
        for (const PreferenceRow& row : PreferenceRows()) {
            if (row.tag != tag) continue;
            row.read(*this, &view, tag);
            break;
        }
        // Goes to the next chunk by this chunk's own size, not from where the row stopped, so a
        // row may read only part of its payload or none. Even a chunk of size 0 moves on, past its
        // header.
        if (stream->Seek(payload + size) != kSuccess) break;
    }
    return kSuccess;
}

// One table serves both directions, which keeps the reader and the writer of a tag side by side.
// ReadPreferencesFrom and WritePreferencesTo use a row's tag, read and write.
std::span<const PreferenceRow> CPGXBackdrop::PreferenceRows() {
    using enum PreferencePayload;
    using Self = CPGXBackdrop;
    // Static, because the returned span only points at the rows and has to stay valid after the
    // call.
    static constexpr PreferenceRow kRows[] = {
        {kTag3013, kWord, WordFallback(1),
         [](Self& b, zCStream* p, uint32_t) {
             // Only the word 1 turns sounds on; 2 turns them off just as 0 does. A payload that is
             // too short leaves the present setting, as in the other word rows.
             if (uint32_t word = 0; ReadWord(p, &word)) b.soundsEnabled = word == 1;
         },
         [](Self& b, zCStream* s, uint32_t tag) -> zResult { return WriteU32Chunk(s, tag, b.soundsEnabled ? 1 : 0); }},
        {kTag3094, kWord, WordFallback(1),
         [](Self& b, zCStream* p, uint32_t) {
             if (uint32_t word = 0; ReadWord(p, &word)) b.paneAnimationEnabled = word == 1;
         },
         [](Self& b, zCStream* s, uint32_t tag) -> zResult { return WriteU32Chunk(s, tag, b.paneAnimationEnabled ? 1 : 0); }},
        // Selected once the start-up has read every chunk.
        {kTag3004, kWord, WordFallback(kDefaultToolId),
         [](Self& b, zCStream* p, uint32_t) {
             if (uint32_t word = 0; ReadWord(p, &word)) b.currentToolId = static_cast<int32_t>(word);
         },
         [](Self& b, zCStream* s, uint32_t tag) -> zResult {
             int32_t toolId = 0;
             // A failed query ends the whole write here, and so it does for the current colour and
             // the sheen. Rows that ignore the result write their preset value instead.
             if (const zResult r = Query(MsgTo::kBackbone, kMsgCurrentToolId, &b, &toolId)) return r;
             return WriteU32Chunk(s, tag, static_cast<uint32_t>(toolId));
         }},
        // One chunk for each tool, its id first.
        {kTag3082, kToolSettings, std::nullopt,
         [](Self&, zCStream* p, uint32_t) {
             // The id is read only to find the tool. The view then goes back to its start, because
             // the tool reads its whole block, id included.
             int32_t id = 0;
             if (!ReadWord(p, &id)) return;
             CToolBase* tool = FindToolById(id);
             if (!tool || p->Seek(0) != kSuccess) return;
             (void)tool->ReadSettings(p);
         },
         [](Self& b, zCStream* s, uint32_t tag) -> zResult { return WriteToolSettings(&b, s, tag); }},
        {kTag301B, kWord, WordFallback(CPGXBackbone::kDefaultColour),
         [](Self& b, zCStream* p, uint32_t) {
             // The top byte is set to FF whatever was stored: 0x00336699 is sent as 0xFF336699.
             // The writer does the same to the colour it gets.
             if (uint32_t word = 0; ReadWord(p, &word)) Send(MsgTo::kBackbone, kMsgCurrentColour, &b, word | 0xFF000000u);
         },
         [](Self& b, zCStream* s, uint32_t tag) -> zResult {
             uint32_t colour = 0;
             if (const zResult r = Query(MsgTo::kBackbone, kMsgColourQuery, &b, &colour)) return r;
             return WriteU32Chunk(s, tag, colour | 0xFF000000u);
         }},
        {kTag308E, kFloat, FloatFallback(0.0f),
         [](Self& b, zCStream* p, uint32_t) {
             // A NaN or an infinity in the file is dropped, so the sheen stays as it was.
             if (float value = 0; ReadFinite(p, &value)) Send(MsgTo::kBackbone, kMsgSheen, &b, &value);
         },
         [](Self& b, zCStream* s, uint32_t tag) -> zResult {
             float sheen = 0;
             // The same message reads the value when queried and sets it when sent; the reader
             // above sends it.
             if (const zResult r = Query(MsgTo::kBackbone, kMsgSheen, &b, &sheen)) return r;
             return WriteFloatChunk(s, tag, sheen);
         }},
        {kTag3022, kWord, WordFallback(0),
         [](Self&, zCStream* p, uint32_t) {
             if (uint32_t word = 0; ReadWord(p, &word))
                 if (CWindowBase* window = GetCurrentWindowGlobal()) window->SetSystemUIHiddenFlag(static_cast<int32_t>(word));
         },
         [](Self&, zCStream* s, uint32_t tag) -> zResult {
             CWindowBase* window = GetCurrentWindowGlobal();
             // Without a window the chunk is still written, with 0.
             return WriteU32Chunk(s, tag, window ? window->IsSystemUIHidden() : 0);
         }},
        {kTag3021, kWord, WordFallback(0),
         [](Self&, zCStream* p, uint32_t) {
             uint32_t word = 0;
             if (!ReadWord(p, &word)) return;
             CWindowBase* window = GetCurrentWindowGlobal();
             if (!window) return;
             // Here 0 is acted on as well: it centres the window at 1024 by 768, whatever size it
             // had when the file was written.
             if (word != 0)
                 (void)window->SetPlacement(kWindowPlaceFullScreen, zCFPoint(-1.0f, -1.0f), zCFPoint(-1.0f, -1.0f));
             else
                 (void)window->SetPlacement(kWindowPlaceCentreX | kWindowPlaceCentreY, zCFPoint(1024.0f, 768.0f),
                                            zCFPoint(-1.0f, -1.0f));
         },
         [](Self&, zCStream* s, uint32_t tag) -> zResult {
             CWindowBase* window = GetCurrentWindowGlobal();
             return WriteU32Chunk(s, tag, window ? window->IsFullScreenLayout() : 0);
         }},
        // The pen input state's.
        {kTag301F, kFloat, std::nullopt,
         [](Self& b, zCStream* p, uint32_t) {
             if (float value = 0; ReadFinite(p, &value)) Send(MsgTo::kBackbone, kMsgPressureCurveBias, &b, &value);
         },
         [](Self& b, zCStream* s, uint32_t tag) -> zResult {
             // The query's result is ignored, so 0.5 is what gets written when the backbone leaves
             // the value alone.
             float bias = 0.5f;
             Query(MsgTo::kBackbone, kMsgPressureCurveBias, &b, &bias);
             return WriteFloatChunk(s, tag, bias);
         }},
        {kTag30A0, kWord, WordFallback(1),
         [](Self& b, zCStream* p, uint32_t) {
             if (uint32_t word = 0; ReadWord(p, &word)) {
                 // The message takes a pointer to a signed word, hence the local copy.
                 int32_t menuSwitch = static_cast<int32_t>(word);
                 Send(MsgTo::kBackbone, kMsgMenuBarSwitch, &b, &menuSwitch);
             }
         },
         [](Self& b, zCStream* s, uint32_t tag) -> zResult {
             // Written as 1 when the query does not change it, which is also the row's fallback.
             int32_t menuSwitch = 1;
             Query(MsgTo::kBackbone, kMsgMenuBarSwitch, &b, &menuSwitch);
             return WriteU32Chunk(s, tag, static_cast<uint32_t>(menuSwitch));
         }},
        {kTag3020, kWord, WordFallback(0),
         [](Self& b, zCStream* p, uint32_t) {
             if (uint32_t word = 0; ReadWord(p, &word))
                 // a mode the picker refuses leaves its own
                 if (CColourPickerRole* picker = b.Panes().Get<CColourPickerRole>()) (void)picker->SetPickerMode(word);
         },
         [](Self& b, zCStream* s, uint32_t tag) -> zResult {
             // Stays 0 when there is no colour picker, so the chunk is written in any case.
             uint32_t pickerMode = 0;
             // a picker that cannot tell keeps the default mode
             if (CColourPickerRole* picker = b.Panes().Get<CColourPickerRole>()) (void)picker->GetPickerMode(&pickerMode);
             return WriteU32Chunk(s, tag, pickerMode);
         }},
        {kTag3095, kWord, WordFallback(0),
         [](Self& b, zCStream* p, uint32_t) {
             if (uint32_t word = 0; ReadWord(p, &word)) b.cursorManager.SetOutlineHidden(static_cast<int32_t>(word));
         },
         [](Self& b, zCStream* s, uint32_t tag) -> zResult { return WriteU32Chunk(s, tag, b.cursorManager.outlineHidden); }},
        {kTag3202, kWord, WordFallback(0),
         [](Self& b, zCStream* p, uint32_t) {
             if (uint32_t word = 0; ReadWord(p, &word)) b.cursorManager.SetAltCursor(static_cast<int32_t>(word));
         },
         [](Self& b, zCStream* s, uint32_t tag) -> zResult { return WriteU32Chunk(s, tag, b.cursorManager.altCursor); }},
        {kTag3096, kWord, WordFallback(0), ReadPlacement, WritePlacement},
        {kTag3097, kWord, WordFallback(0), ReadPlacement, WritePlacement},
        {kTag3099, kWord, WordFallback(0), ReadPlacement, WritePlacement},
        {kTag309A, kWord, WordFallback(0), ReadPlacement, WritePlacement},
        // The tool controls' top as a share of the backdrop's height, kept inside it.
        {kTag309E, kFloat, std::nullopt,
         [](Self& b, zCStream* p, uint32_t) {
             CBackdropPane* controls = b.Pane(CPaneKind::kToolControls);
             CWidget* root = controls ? controls->GetRootWidget() : nullptr;
             float value = 0;
             // Without tool controls there is nothing to move, and a value that is not finite
             // leaves them where they are.
             if (!root || !ReadFinite(p, &value)) return;
             const int32_t height = b.GetHeight();
             // The share is turned back into pixels for the present height: 0.25 of 800 gives 200.
             // With controls 700 high the lowest top is 100, so they go to 100.
             int32_t y = RoundHalfAway(static_cast<float>(height) * value);
             const int32_t lowest = height - root->GetHeight();
             if (y > lowest) y = lowest;
             // This test comes after the other because controls taller than the backdrop make the
             // lowest top negative: 900 in 800 gives -100. The top is then held at 0 and the
             // overhang falls at the bottom.
             if (y < 0) y = 0;
             (void)root->SetY(y, 0);
         },
         [](Self& b, zCStream* s, uint32_t tag) -> zResult {
             CBackdropPane* controls = b.Pane(CPaneKind::kToolControls);
             CWidget* root = controls ? controls->GetRootWidget() : nullptr;
             // A top of 200 in a backdrop 800 high is written as 0.25, so the place carries over
             // to a window of another height. Without a root, or with a height of 0, which would
             // divide by zero, 0 is written.
             const float top = root && b.GetHeight() > 0 ? static_cast<float>(root->bounds.top) / b.GetHeight() : 0.0f;
             return WriteFloatChunk(s, tag, top);
         }},
        {kTag3305, kWord, WordFallback(0), ReadPlacement, WritePlacement},
        // The layer stack's bottom edge.
        {kTag3306, kWord, std::nullopt,
         [](Self& b, zCStream* p, uint32_t) {
             if (uint32_t word = 0; ReadWord(p, &word))
                 // pane layout is best effort: a pane that cannot move keeps its place
                 if (CLayerStackRole* stack = b.Panes().Get<CLayerStackRole>()) (void)stack->SetTop(static_cast<int32_t>(word));
         },
         [](Self& b, zCStream* s, uint32_t tag) -> zResult {
             CBackdropPane* stack = b.Pane(CPaneKind::kLayerStack);
             // No layer stack means no chunk, while a stack without a root widget writes 0.
             if (!stack) return kSuccess;
             CWidget* root = stack->GetRootWidget();
             return WriteU32Chunk(s, tag, root ? static_cast<uint32_t>(root->bounds.bottom) : 0);
         }},
        {kTag3A00, kWord, WordFallback(0), ReadPlacement, WritePlacement},
        {kTag3900, kWord, WordFallback(CPGXBackbone::kDefaultRecentMaximum),
         [](Self& b, zCStream* p, uint32_t) {
             uint32_t word = 0;
             if (!ReadWord(p, &word)) return;
             // The word is made signed before it is clamped: 250 becomes 100, and 0xFFFFFFFF
             // becomes -1 and then 0.
             int32_t maximum = std::clamp(static_cast<int32_t>(word), 0, 100);
             Send(MsgTo::kBackbone, kMsgRecentFilesMaximum, &b, &maximum);
         },
         [](Self& b, zCStream* s, uint32_t tag) -> zResult {
             int32_t maximum = 0;
             // The chunk is left out when the maximum cannot be had, since a written 0 would be
             // read back as a real maximum of 0.
             if (Query(MsgTo::kBackbone, kMsgRecentFilesMaximum, &b, &maximum) != kSuccess) return kSuccess;
             return WriteU32Chunk(s, tag, static_cast<uint32_t>(maximum));
         }},
        // One chunk for each recent file, oldest first: read back, each goes to the
        // front, so the order returns.
        {kTag3901, kText, std::nullopt,
         [](Self& b, zCStream* p, uint32_t) {
             if (zCString text; ReadText(p, &text)) Send(MsgTo::kBackbone, kMsgAddRecentFile, &b, &text);
         },
         [](Self& b, zCStream* s, uint32_t tag) -> zResult { return WriteRecentFiles(&b, s, tag); }},
        // The base backdrop's colour, which the tree sets.
        {kTag30A1, kWord, std::nullopt,
         [](Self& b, zCStream* p, uint32_t) {
             if (uint32_t word = 0; ReadWord(p, &word)) {
                 // The word is kept whole, top byte included, unlike the current colour. The
                 // backdrop is then marked for repainting, as setting the field alone does not do
                 // that.
                 b.backgroundColour = word;
                 (void)b.InvalidateBounds(0);
             }
         },
         [](Self& b, zCStream* s, uint32_t tag) -> zResult { return WriteI32Chunk(s, tag, static_cast<int32_t>(b.backgroundColour)); }},
        {kTag3403, kWord, WordFallback(0),
         [](Self& b, zCStream* p, uint32_t) {
             if (uint32_t word = 0; ReadWord(p, &word)) b.sizeUnit = static_cast<int32_t>(word);
         },
         [](Self& b, zCStream* s, uint32_t tag) -> zResult { return WriteU32Chunk(s, tag, static_cast<uint32_t>(b.sizeUnit)); }},
        {kTag3203, kWord, WordFallback(1),
         [](Self& b, zCStream* p, uint32_t) {
             if (uint32_t word = 0; ReadWord(p, &word)) {
                 int32_t check = static_cast<int32_t>(word);
                 Send(MsgTo::kBackbone, kMsgAutoUpdateCheck, &b, &check);
             }
         },
         [](Self& b, zCStream* s, uint32_t tag) -> zResult {
             // As with the menu bar's switch, the preset 1 is written when the query leaves it
             // unchanged.
             int32_t autoCheck = 1;
             Query(MsgTo::kBackbone, kMsgAutoUpdateCheck, &b, &autoCheck);
             return WriteU32Chunk(s, tag, static_cast<uint32_t>(autoCheck));
         }},
        {kTag3204, kWord, WordFallback(0),
         [](Self& b, zCStream* p, uint32_t) {
             // Read as an unsigned word and cast back to signed, so a negative value written below
             // returns unchanged.
             if (uint32_t word = 0; ReadWord(p, &word)) b.lastUpdateCheck = static_cast<int32_t>(word);
         },
         [](Self& b, zCStream* s, uint32_t tag) -> zResult { return WriteI32Chunk(s, tag, b.lastUpdateCheck); }},
        // Written only when not the built-in server and key.
        {kTag3205, kText, std::nullopt,
         [](Self&, zCStream* p, uint32_t) {
             zCString text;
             if (!ReadText(p, &text)) return;
             // Without a backbone the text is dropped.
             if (CPGXBackbone* backbone = Backbone()) backbone->SetUpdateServer(text);
         },
         [](Self&, zCStream* s, uint32_t tag) -> zResult {
             CPGXBackbone* backbone = Backbone();
             // Leaving the chunk out means the next start keeps the built-in server, even if a
             // later build carries a different one.
             if (!backbone || !backbone->IsUpdateServerChanged()) return kSuccess;
             return WriteStringChunk(s, tag, backbone->GetUpdateServer());
         }},
        {kTag3206, kText, std::nullopt,
         [](Self&, zCStream* p, uint32_t) {
             zCString text;
             if (!ReadText(p, &text)) return;
             if (CPGXBackbone* backbone = Backbone()) backbone->SetUpdateKey(text);
         },
         [](Self&, zCStream* s, uint32_t tag) -> zResult {
             CPGXBackbone* backbone = Backbone();
             // Tested apart from the server, so either of the two can be written without the
             // other.
             if (!backbone || !backbone->IsUpdateKeyChanged()) return kSuccess;
             return WriteStringChunk(s, tag, backbone->GetUpdateKey());
         }},
        // One chunk for each stencil file: the stencil picker's, else those read at start.
        {kTag3700, kText, std::nullopt,
         [](Self& b, zCStream* p, uint32_t) {
             // Paths are added to the list, not put in its place, so reading a second time would
             // list them twice.
             if (zCString text; ReadText(p, &text)) (void)b.stencilPaths.Add(text);
         },
         [](Self& b, zCStream* s, uint32_t tag) -> zResult {
             // Declared outside the test below because the pointer may refer to it until the loop
             // ends.
             zCArray<zCString> pickerPaths;
             // The paths read at start are the choice when there is no stencil picker or it cannot
             // give its list. Writing them back keeps them from being lost in a session that never
             // had a picker.
             const zCArray<zCString>* paths = &b.stencilPaths;
             if (CStencilPickerRole* picker = b.Panes().Get<CStencilPickerRole>())
                 if (picker->GetStencilPaths(&pickerPaths) == kSuccess) paths = &pickerPaths;
             for (int32_t i = 0; i < paths->size; ++i)
                 if (const zResult r = WriteStringChunk(s, tag, paths->data[i])) return r;
             return kSuccess;
         }},
    };
    return kRows;
}
