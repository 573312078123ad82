#pragma once
// The common base of every entry of a painting's layer list: opacity, visibility, blend
// and height-combine modes, name, kind, and the group state the layer manager computes
// over the whole list. Plain CLayerBase objects are the group markers: a group is an
// end marker (kind 3) below its members and a start marker (kind 1 or 2) above them,
// and a marker keeps one row of pixels in which a group with its own blend mode
// composites its members.

#include <cstdint>

#include "app/paint/map/CPaintCellMap.h"
#include "framework/core/app/zCCmdTarget.h"
#include "framework/core/base/CMemBlockT.h"
#include "framework/core/base/zResult.h"
#include "framework/core/containers/zCArray.h"
#include "framework/core/math/zCPoint.h"
#include "framework/core/text/zCString.h"
#include "framework/imaging/pixel/CPixel.h"

class zCProgress;
class zCStream;

// Set to 1 by the setters of what a layer shows (opacity, visibility, paper colour and
// amount); the application clears it after opening a painting.
extern int32_t gLayersChanged;

// Tags of the layer chunks.
enum : uint32_t {
    kTagLayerHeaderMarker = 0xFF003301,
    kTagLayerHeaderPaint = 0xFF003302,
    kTagLayerName = 0xFF003300,
    kTagLayerNamePadding = 0xFF003309,
    kTagLayerBlendMode = 0xFF003201,
    kTagLayerHeightCombine = 0xFF003304,
    kTagLayerVisible = 0xFF003307,
    kTagLayerOpacity = 0xFF003308,
    kTagLayerKind = 0xFF003303,
    kTagLayerData = 0xFF003086,
    kTagLayerPaper = 0xFF003087,
    kTagLayerGrainPng = 0xFF003088,
    kTagLayerPlaneCount = 0xFF003089,
    kTagLayerPlane = 0xFF00308A,
    kTagLayerNegativeDepth = 0xFF003200,
    kTagLayerGrainIdentity = 0xFF00330A,
};

// The longest name a layer stores.
constexpr int32_t kLayerNameMax = 250;

enum : int32_t {
    kLayerKindPaint = 0,
    kLayerKindGroupOpen = 1,
    kLayerKindGroupClosed = 2,
    kLayerKindGroupEnd = 3,
};

// Words exchanged by GetGroupState and SetGroupState. Word 0 is touched by neither:
// it names the layer the layer manager's group-state query asks about.
struct CLayerGroupState {
    int32_t layerIndex = 0;
    int32_t kind = -1;
    int32_t depth = 0;
    int32_t groupStart = -1;
    float effectiveOpacity = 1.0f;
    int32_t listed = 1;
    int32_t effectiveVisibility = 1;
};

// What a layer's Resize is given: the new size first (all a marker uses), then how a
// paint layer carries its paint into it.
using CLayerResize = CPaintCellMap::ResizeParams;
// The canvas resize pane's request is the same record.
using CResizeInfo = CLayerResize;

class CLayerBase : public zCCmdTarget {
public:
    CLayerBase();
    ~CLayerBase() override;
    CLayerBase(const CLayerBase&) = delete;
    CLayerBase& operator=(const CLayerBase&) = delete;

    // Answers 0 for every message.
    int32_t HandleMessage(uint32_t id, zCCmdTarget* sender, int64_t param, int32_t set) override;

    virtual int32_t GetKind() const { return kind; }
    virtual void SetKind(int32_t value) { kind = value; }
    // SetSize with the record's width and height.
    [[nodiscard]] virtual zResult Resize(const CLayerResize& size);
    // Fills words 1..6 of the record.
    virtual void GetGroupState(CLayerGroupState& record) const;
    // Takes words 2..6 (never the kind).
    virtual void SetGroupState(const CLayerGroupState& record);
    virtual int32_t GetGroupStart() const { return groupStart; }
    virtual int32_t GetEffectiveVisibility() const { return effectiveVisibility; }
    virtual float GetEffectiveOpacity() const { return effectiveOpacity; }
    // Setters store what they are given; only the chunk reader clamps.
    virtual void SetOpacity(float value);
    virtual float GetOpacity() const { return opacity; }
    virtual void SetVisible(int32_t value);
    virtual int32_t GetVisible() const { return visible; }
    virtual void SetBlendMode(int32_t value) { blendMode = value; }
    virtual int32_t GetBlendMode() const { return blendMode; }
    virtual void SetName(const zCString& value) { name = value; }
    virtual const zCString& GetName() const { return name; }
    virtual void SetHeightCombineMode(int32_t value) { heightCombineMode = value; }
    virtual int32_t GetHeightCombineMode() const { return heightCombineMode; }
    // A marker's width is its row buffer's entry count.
    virtual int32_t GetWidth() const { return static_cast<int32_t>(rowBuffer.count); }
    virtual int32_t GetHeight() const { return height; }
    virtual zCPoint GetSize() const { return zCPoint(0, 0); }
    // Stores the height, then resizes the row buffer to width zeroed entries;
    // kOutOfMemory when that fails (the height stays stored), kBadParameter for a
    // negative width.
    [[nodiscard]] virtual zResult SetSize(int32_t width, int32_t newHeight);
    // Markers have no preview.
    [[nodiscard]] virtual zResult SetPreviewSize(int32_t width, int32_t newHeight);
    // kBadParameter when the kinds differ (nothing changed); else SetSize to the other's
    // size (its failure returned), then opacity, visible, blend and height-combine modes.
    [[nodiscard]] virtual zResult CopyFrom(CLayerBase* other);
    // The header chunk (name, modes, visibility, opacity, kind); flag and progress are
    // not used. A name beyond 250 characters is cut first. kStreamError when the bytes
    // written differ from the size announced.
    [[nodiscard]] virtual zResult Write(zCStream* stream, int32_t flag, zCProgress* progress);
    // Reads chunks until byteCount bytes (headers included) are consumed or the stream
    // ends; the header and data chunks are opened and their nested chunks read. The blend
    // mode starts at 0. kInvalidFile for a chunk whose size is 0 or below or beyond the
    // stream, or whose content does not fit this layer; read errors are returned.
    [[nodiscard]] virtual zResult ReadChunks(zCStream* stream, int64_t byteCount, zCProgress* progress);
    // Walks a record of byteCount bytes as ReadChunks of a paint layer (paint) or of a
    // group marker reads it, applying nothing: kInvalidFile for a chunk or plane that
    // runs past the record or the stream, read errors as they come.
    [[nodiscard]] static zResult WalkRecord(zCStream* stream, int64_t byteCount, bool paint);
    // The header chunk in its fixed-size form, whose length does not depend on the name.
    [[nodiscard]] virtual zResult WriteState(zCStream* stream);
    virtual void SetSavedMultiplier(float value) { savedMultiplier = value; }
    virtual float GetSavedMultiplier() const { return savedMultiplier; }
    virtual void SetSavedOuterRow(CPixel* row) { savedOuterRow = row; }
    virtual CPixel* GetSavedOuterRow() const { return savedOuterRow; }
    // The row buffer's first pixel; null when it is empty.
    virtual CPixel* GetRowBuffer() const { return rowBuffer.data; }
    // The group marker's step of one row of a compositing pass. An end marker opens the
    // group: a pass-through group scales the running multiplier by the group's opacity,
    // any other makes the start marker's cleared row buffer the current row. The start
    // marker closes it: it restores the multiplier, or blends its buffer onto the outer
    // row with its own mode and opacity and makes that row current again.
    virtual void CompositeGroupRow(zCArray<CLayerBase*>& layers, int32_t layerIndex, int32_t row,
                                   CPixel*& destRow, float& multiplier);
    // Applies one chunk whose tag and size were read; the stream stands at its payload.
    // size may grow to cover what the handler read beyond the payload.
    [[nodiscard]] virtual zResult ReadChunk(zCStream* stream, uint32_t tag, int64_t& size, zCProgress* progress);

    float opacity = 1.0f;
    int32_t visible = 1;
    int32_t blendMode = 0;
    int32_t heightCombineMode = 0;
    zCString name;
    int32_t kind = -1;
    // Group state, computed by the layer manager.
    int32_t depth = 0;
    int32_t groupStart = -1;
    float effectiveOpacity = 1.0f;
    int32_t listed = 1;
    int32_t effectiveVisibility = 1;
    // One row of pixels, reused for every row of every pass.
    CMemBlockT<CPixel> rowBuffer;
    int32_t height = 0;
    CPixel* savedOuterRow = nullptr;
    float savedMultiplier = 1.0f;

protected:
    // The header chunk; fixed non-zero pads the name to its longest form.
    [[nodiscard]] zResult WriteHeader(zCStream* stream, int32_t fixed);
};
