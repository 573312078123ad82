#pragma once
// The real backbone installed with a root widget that answers as the stencil manager
// and the backdrop's reference panes do (fakes that keep a short text), the build's
// image codecs, a test string table whose header line is its own, a private folder for
// the files and the thumbnail cache; and a builder for painting file bytes.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/core/CoreMessages.h"
#include "app/core/backbone/CPGXBackbone.h"
#include "app/core/backdrop/PaneRoles.h"
#include "app/core/file/PaintingFile.h"
#include "app/paint/PaintMessages.h"
#include "app/paint/canvas/CCanvas.h"
#include "app/paint/layer/CLayer.h"
#include "app/paint/map/CPaintCellNav.h"
#include "framework/FileIO/zCFRef.h"
#include "framework/core/app/zCProgress.h"
#include "framework/core/stream/zCFile.h"
#include "framework/host/clock.h"
#include "framework/host/fake/FakeAlert.h"
#include "framework/imaging/image/CImage.h"
#include "tests/support/ChunkBytes.h"
#include "tests/support/FakeAppServices.h"
#include "tests/support/FakeStencilManager.h"
#include "tests/support/FileTypeRegistryScope.h"
#include "tests/support/PaintHarness.h"
#include "tests/support/RecordingCanvasView.h"
#include "tests/support/TempFolder.h"

namespace paintingfiletest {

// Header line 2 in the test's string table: neither of the earlier generation's names.
inline constexpr char16_t kTestLine2[] = u"Zorvik test painting";

inline int64_t Address(const void* p) { return static_cast<int64_t>(reinterpret_cast<intptr_t>(p)); }

// A reference pane whose record is a container holding its text.
class FakeReferencePane : public CBackdropPane, public CReferenceRole {
public:
    explicit FakeReferencePane(std::string t = std::string()) : text(std::move(t)) {}
    zResult WriteChunks(zCStream* stream) override {
        if (zResult r = stream->WriteU32(kTag3500)) return r;
        if (zResult r = stream->WriteI64(static_cast<int64_t>(text.size()))) return r;
        return text.empty() ? kSuccess : stream->WriteBytes(text.data(), static_cast<int32_t>(text.size()));
    }
    zResult LoadImageData(zCStream* stream, int64_t size) override {
        if (size < 0 || size > 4096) return kInvalidFile;
        text.assign(static_cast<size_t>(size), '\0');
        return size ? stream->ReadBytes(text.data(), static_cast<int32_t>(size)) : kSuccess;
    }
    zCPoint PictureSize() override { return zCPoint(0, 0); }
    std::string text;
};

// The root widget: records every id, answers the stencil and pane messages.
class PaneRoot : public zCCmdTarget {
public:
    int32_t HandleMessage(uint32_t id, zCCmdTarget*, int64_t param, int32_t) override {
        ids.push_back(id);
        int32_t answer = 0;
        if (stencils.Answer(id, param, answer)) return answer;
        switch (id) {
            case kMsgNewDocument:
                // As the backdrop and the stencil manager do: a painting set up brings
                // its own reference panes and stencils.
                panes.clear();
                stencils.stencils.clear();
                return 0;
            case kMsgTransientPaneCount:
                *kMsgTransientPaneCount.QueryArg(param) = static_cast<int32_t>(panes.size());
                return 0;
            case kMsgTransientPaneAt: {
                CBackdropPaneQuery* q = kMsgTransientPaneAt.QueryArg(param);
                q->pane = q->index >= 0 && q->index < static_cast<int32_t>(panes.size())
                              ? panes[static_cast<size_t>(q->index)].get()
                              : nullptr;
                return 0;
            }
            case kMsgAddReferencePane: {
                CBackdropPaneLoadRequest* request = kMsgAddReferencePane.Arg(param);
                auto pane = std::make_unique<FakeReferencePane>();
                const zResult r = pane->LoadImageData(request->stream, request->size);
                if (r == kSuccess) panes.push_back(std::move(pane));
                return r;
            }
            default:
                return 0;
        }
    }
    bool Got(uint32_t id) const {
        for (uint32_t i : ids)
            if (i == id) return true;
        return false;
    }

    std::vector<uint32_t> ids;
    FakeStencilManager stencils;
    std::vector<std::unique_ptr<FakeReferencePane>> panes;
};

// The backbone installed over the root; the backbone comes and goes with Fresh().
struct Installed {
    FakeAppServices app;
    host::FakeAlert alert;
    FileTypeRegistryScope codecs{FileTypeRegistryScope::kBuildCodecs};
    TempFolder folder;
    PaneRoot root;
    RecordingView view;
    std::unique_ptr<CPGXBackbone> backbone;

    Installed() {
        // The fixture's strings: a table short of them shows in what the tests compare.
        (void)app.stringTable.AddString(kPaintingHeaderStringId, zCString(u"Zorvik test painting|second field"),
                                  zCString(u"painting header"));
        cache_ = folder.File("cache");
        ::setenv("XDG_CACHE_HOME", cache_.c_str(), 1);
        Fresh();
    }
    ~Installed() {
        backboneScope_.reset();
        backbone.reset();
        ::unsetenv("XDG_CACHE_HOME");
    }

    // A new backbone with its canvas, tools and renderer.
    void Fresh() {
        backboneScope_.reset();
        backbone.reset();
        backbone = std::make_unique<CPGXBackbone>();
        backboneScope_ = std::make_unique<zCServiceScope<zCCmdTarget>>(gBackbone, backbone.get());
        backbone->CanvasHost().windowView = &view;
        Send(MsgTo::kBackbone, kMsgCreateEngine, nullptr);
    }
    CCanvas& Canvas() { return *backbone->GetCanvas(); }
    zResult NewDocument(int32_t width, int32_t height) {
        CProjectInfo info(width, height, zCString(u"test"), zCString(u""), 0);
        return Send(MsgTo::kBackbone, kMsgDocumentSetup, nullptr, &info);
    }
    static zCFRef Ref(const std::string& path) {
        zCString text;
        text.AssignUTF8(path);
        return zCFRef(text);
    }
    zResult Save(const std::string& path) {
        CProjectInfo request;
        (void)request.name.Assign(u"saved");  // only out of memory fails
        request.file = Ref(path);
        return Send(MsgTo::kBackbone, kMsgSavePainting, nullptr, &request);
    }
    zResult Open(const std::string& path) {
        CProjectInfo request;
        (void)request.name.Assign(u"opened");  // only out of memory fails
        request.file = Ref(path);
        return Send(MsgTo::kBackbone, kMsgOpenPainting, nullptr, &request);
    }
    const std::string& CacheFolder() const { return cache_; }

private:
    std::string cache_;
    zCServiceScope<zCCmdTarget> rootScope_{gRootWidget, &root};
    std::unique_ptr<zCServiceScope<zCCmdTarget>> backboneScope_;
};

// ---- progress ----

// A clock that moves 60 ms each time it is read, so that every report of a progress is
// sent; installed for its lifetime.
class StridingClock final : public host::Clock {
public:
    StridingClock() : previous_(host::SetClock(this)) {}
    ~StridingClock() override { host::SetClock(previous_); }
    StridingClock(const StridingClock&) = delete;
    StridingClock& operator=(const StridingClock&) = delete;
    uint64_t Microseconds() override { return micros_ += 60'000; }
    int64_t CalendarSeconds() override { return 0; }

private:
    uint64_t micros_ = 1'000'000;
    host::Clock* previous_;
};

// Every progress value sent while it lives, with what `state` said at that moment.
class ProgressSamples {
public:
    struct Sample {
        intptr_t value;  // the fraction scaled by kProgressScale
        bool state;
    };
    ProgressSamples(FakeAppServices& app, std::function<bool()> state) : app_(app) {
        app_.onCommand = [this, state = std::move(state)](const FakeAppServices::Command& c) {
            if (c.id == kProgressValue) samples.push_back(Sample{c.p2, state()});
            return 0;
        };
    }
    ~ProgressSamples() { app_.onCommand = nullptr; }
    ProgressSamples(const ProgressSamples&) = delete;
    ProgressSamples& operator=(const ProgressSamples&) = delete;

    std::string Text() const {
        std::string text;
        for (const Sample& s : samples) text += std::to_string(s.value) + (s.state ? "+ " : " ");
        return text;
    }
    bool NeverBack() const {
        for (size_t i = 1; i < samples.size(); ++i)
            if (samples[i].value < samples[i - 1].value) return false;
        return true;
    }
    // The bar full only while the state holds, and full at the end.
    bool FullOnlyWhen() const {
        for (const Sample& s : samples)
            if (s.value >= kFull && !s.state) return false;
        return !samples.empty() && samples.back().value >= kFull;
    }
    static constexpr intptr_t kFull = 16777215;
    std::vector<Sample> samples;

private:
    FakeAppServices& app_;
};

// ---- painting file bytes ----

// Header line 1, the given line 2, the version word.
inline ChunkBytes Header(const char* line2 = "Zorvik test painting") {
    ChunkBytes b;
    for (const char* p = "Tessivar Project file. \n\r"; *p; ++p) b.Fill(static_cast<uint8_t>(*p), 1);
    for (const char* p = line2; *p; ++p) b.Fill(static_cast<uint8_t>(*p), 1);
    b.Fill('\n', 1).Fill('\r', 1);
    return b.U32(kPaintingFileVersion);
}

// The document record's payload.
inline ChunkBytes DocumentRecord(int32_t width, int32_t height) {
    ChunkBytes b;
    b.Units(u"doc").Fill(0, 2);
    return b.I32(width).I32(height);
}

// Writes the bytes as a file in the folder; the file's path.
inline std::string WriteFile(const TempFolder& folder, const std::string& name, const std::vector<uint8_t>& bytes) {
    const std::string path = folder.File(name);
    FILE* out = std::fopen(path.c_str(), "wb");
    if (!out) return path;
    if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), out);
    std::fclose(out);
    return path;
}

inline std::vector<uint8_t> ReadFile(const std::string& path) {
    std::vector<uint8_t> bytes;
    FILE* in = std::fopen(path.c_str(), "rb");
    if (!in) return bytes;
    uint8_t block[65536];
    size_t got = 0;
    while ((got = std::fread(block, 1, sizeof block, in)) > 0) bytes.insert(bytes.end(), block, block + got);
    std::fclose(in);
    return bytes;
}

// A chunk of the file, by its place.
struct FileChunk {
    uint32_t tag;
    int64_t size;
    size_t at;  // the payload's first byte
};

// The header's length for the test line 2.
inline size_t HeaderLength() { return Header().bytes().size(); }

// The chunks from the end of the header, stepping by 12 + size; `landed` says whether
// the steps end exactly at the file's end.
inline std::vector<FileChunk> Chunks(const std::vector<uint8_t>& bytes, bool& landed) {
    std::vector<FileChunk> out;
    size_t at = HeaderLength();
    landed = false;
    while (at + 12 <= bytes.size()) {
        uint32_t tag = 0;
        int64_t size = 0;
        std::memcpy(&tag, bytes.data() + at, 4);
        std::memcpy(&size, bytes.data() + at + 4, 8);
        if (size < 0 || at + 12 + static_cast<size_t>(size) > bytes.size()) return out;
        out.push_back(FileChunk{tag, size, at + 12});
        at += 12 + static_cast<size_t>(size);
    }
    landed = at == bytes.size();
    return out;
}

// A blank paint layer of the size as the writer frames it: its data (paper record, plane
// count, five planes whose every row is one run of empty cells) and its header.
inline ChunkBytes BlankPaintLayer(int32_t width, int32_t height) {
    ChunkBytes paper;
    paper.U32(0xFFFFFFFFu);
    for (float value : {0.2f, 0.5f, 0.0f, 0.5f, 0.0f, 1.0f, 1.0f}) paper.F32(value);
    paper.U32(1).U32(0);
    ChunkBytes data;
    data.Chunk(kTagLayerPaper, paper).Chunk(kTagLayerPlaneCount, ChunkBytes().U32(5));
    const size_t elementBytes[5] = {4, 2, 2, 1, 1};
    for (int32_t plane = 0; plane < 5; ++plane) {
        ChunkBytes record;
        record.I32(width).I32(height).I32(plane).I32(1);
        for (int32_t y = 0; y < height; ++y) record.I32(width).Fill(0, elementBytes[plane]);
        data.Chunk(kTagLayerPlane, record);
    }
    ChunkBytes header;
    header.Chunk(kTagLayerName, ChunkBytes().Units(u"blank").Fill(0, 2));
    header.Chunk(kTagLayerBlendMode, ChunkBytes().U32(0)).Chunk(kTagLayerHeightCombine, ChunkBytes().U32(0));
    header.Chunk(kTagLayerVisible, ChunkBytes().U32(1)).Chunk(kTagLayerOpacity, ChunkBytes().F32(1.0f));
    header.Chunk(kTagLayerKind, ChunkBytes().U32(0));
    return ChunkBytes().Chunk(kTag3086, data).Chunk(kTag3302, header);
}

// A hand-built file of this generation made whole, as every file the writer makes is:
// a blank paint layer of its document's size when it holds none, then each record the
// writer always writes that it lacks, with a new painting's values, appended at its end.
// What the file sets itself stays.
inline ChunkBytes Whole(const ChunkBytes& file) {
    bool landed = false;
    const std::vector<uint8_t>& bytes = file.bytes();
    std::vector<uint32_t> tags;
    int32_t width = 0;
    int32_t height = 0;
    for (const FileChunk& c : Chunks(bytes, landed)) {
        tags.push_back(c.tag);
        if (c.tag != kTag3002 || width != 0) continue;
        size_t at = c.at;
        while (at + 2 <= c.at + static_cast<size_t>(c.size) && (bytes[at] || bytes[at + 1])) at += 2;
        if (at + 10 > c.at + static_cast<size_t>(c.size)) continue;
        std::memcpy(&width, bytes.data() + at + 2, 4);
        std::memcpy(&height, bytes.data() + at + 6, 4);
    }
    const auto holds = [&](uint32_t tag) { return std::find(tags.begin(), tags.end(), tag) != tags.end(); };
    ChunkBytes out = file;
    if (!holds(kTag3086)) out.Append(BlankPaintLayer(width, height));
    const auto point = ChunkBytes().I32(0).I32(0);
    const std::pair<uint32_t, ChunkBytes> records[] = {
        {kTag3003, ChunkBytes().U32(0xFF000000u)}, {kTag308E, ChunkBytes().F32(0.0f)},
        {kTag3083, ChunkBytes().F32(1.0f)},        {kTag3084, ChunkBytes().F32(0.0f)},
        {kTag3085, point},                         {kTag3101, ChunkBytes().F32(72.0f)},
        {kTag3400, ChunkBytes().U32(0)},           {kTag308B, ChunkBytes().U32(0)},
        {kTag300F, ChunkBytes().U32(0)},           {kTag3010, ChunkBytes().U32(1)},
        {kTag3012, ChunkBytes().U32(1)},           {kTag3090, ChunkBytes().F32(0.4f)},
        {kTag3091, ChunkBytes().F32(0.5f)},        {kTag3092, ChunkBytes().F32(0.0f)},
        {kTag3093, point},
    };
    for (const auto& [tag, payload] : records)
        if (!holds(tag)) out.Chunk(tag, payload);
    return out;
}

// Paints a block of cells of one colour into the paint layer.
inline void PaintBlock(CLayerBase* base, int32_t x0, int32_t y0, int32_t x1, int32_t y1, CPixel colour,
                       uint16_t amount) {
    auto* layer = static_cast<CLayer*>(base);
    CPaintCellNav nav(layer->GetCells());
    for (int32_t y = y0; y < y1; ++y) {
        nav.MoveTo(x0, y);
        for (int32_t x = x0; x < x1; ++x) {
            CPaintCell cell{};
            cell.colour = colour;
            cell.amount = amount;
            cell.wetness = static_cast<uint16_t>(x * 7 + y);
            cell.gloss = static_cast<uint8_t>(x);
            cell.sheen = static_cast<uint8_t>(y);
            nav.WriteCell(&cell);
        }
    }
}

// A painting of four paint layers, painted, with a tracing image of the given size.
inline void PaintedWithTracing(Installed& t, int32_t tracingWidth, int32_t tracingHeight) {
    ASSERT_EQ(t.NewDocument(300, 200), kSuccess);
    for (int32_t i = 0; i < 3; ++i) ASSERT_EQ(Send(MsgTo::kBackbone, kMsgNewLayer, nullptr, 0), kSuccess);
    for (int32_t i = 0; i < t.Canvas().layerManager.CountAll(); ++i)
        PaintBlock(t.Canvas().layerManager.GetLayer(i), 10 * i, 10, 200, 150, 0xFF336699u, 1000);
    auto* tracing = new CImage(tracingWidth, tracingHeight);
    ASSERT_EQ(Send(MsgTo::kBackbone, kMsgSetTracingImage, nullptr, tracing), kSuccess);
}

// Every cell of the layer, row by row (missing tiles as empty cells).
inline std::vector<CPaintCell> Cells(CLayerBase* base) { return paintharness::LayerCells(static_cast<CLayer*>(base)); }

inline bool SameCells(const std::vector<CPaintCell>& a, const std::vector<CPaintCell>& b) {
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(CPaintCell)) == 0);
}

}  // namespace paintingfiletest
