#pragma once
// A paint layer: its paint cells in a tiled map, and its paper: a colour laid under the
// paint, an 8-bit grain image giving the paper its relief, and the gloss and sheen bare
// paper lends the cells. It keeps a small preview image for the layer panes.
//
// The grain image is shared: any number of layers may name one image. Every layer that
// names it holds a reference on the image (CImageBase::Retain); the last reference to go
// deletes it unless the image's held flag says a registry owns it.

#include <cstdint>
#include <functional>

#include "app/paint/PaintMessages.h"
#include "app/paint/layer/CLayerBase.h"
#include "app/paint/map/CPaintCellMap.h"
#include "framework/core/math/zCFPoint.h"
#include "framework/core/math/zCPoint.h"
#include "framework/core/math/zCRect.h"
#include "framework/core/text/zCString.h"
#include "framework/imaging/image/CImage.h"
#include "framework/imaging/pixel/CPixel.h"

class CCanvasInfo;
class CImage8;
class CRegion;
class zCProgress;
struct CLayerTransform;

// The size every layer's preview takes in SetSize while both numbers are above 0; the
// layer manager sets it.
extern zCPoint gLayerPreviewSize;

// What a paint layer needs of a thumbnail widget of the layer panes: its 32-bit image,
// and a redraw of a rectangle of it.
class CLayerThumbnailView {
public:
    virtual ~CLayerThumbnailView() = default;
    // The image that shows the preview; null when there is none.
    virtual CImage* ThumbnailImage() = 0;
    // Redraws rect (image coordinates) of the widget.
    virtual void InvalidateThumbnail(const zCRect& rect) = 0;
};

// The record a layer pane passes to RefreshThumbnail, in its order: the widget, the
// layer's index for the manager's message (-1 the current layer), the copy-only flag,
// an optional second layer and an optional mask.
struct CLayerThumbnail {
    CLayerThumbnailView* widget = nullptr;
    intptr_t layerIndex = -1;
    int32_t copyOnly = 0;
    class CLayer* secondLayer = nullptr;
    CImage8* mask = nullptr;
};

// The checkerboard behind previews: light and dark colours and the side of a square in
// preview pixels.
extern CPixel gPreviewCheckerLight;
extern CPixel gPreviewCheckerDark;
extern int32_t gPreviewCheckerSize;

class CLayer : public CLayerBase {
public:
    CLayer();
    // Releases the grain image, then the preview, the grain name and the cells go.
    ~CLayer() override;

    // kMsgPaperSettings: PaperSettings with the parameter as the record and the set
    // flag; 0 for every other message.
    int32_t HandleMessage(uint32_t id, zCCmdTarget* sender, int64_t param, int32_t set) override;
    // The map takes the new size, its paint scaled to it or moved by the offset.
    [[nodiscard]] zResult Resize(const CLayerResize& size) override;
    int32_t GetWidth() const override { return cells.Width(); }
    int32_t GetHeight() const override { return cells.Height(); }
    zCPoint GetSize() const override { return zCPoint(cells.Width(), cells.Height()); }
    // The map's SetSize, then the preview's when the process-wide preview size is set.
    [[nodiscard]] zResult SetSize(int32_t width, int32_t newHeight) override;
    // The size the preview takes; content rect = bounds. A preview already made is
    // sized at once (an unchanged size only clears it); one not yet made gets its pixels
    // at its first drawing, so that a layer nobody looks at costs none.
    [[nodiscard]] zResult SetPreviewSize(int32_t width, int32_t newHeight) override;
    // 6 unless both are paint layers (nothing changed). Copies the paper, opacity,
    // visibility and modes, names the other's grain image (or none), copies the map.
    // Failures of SetSize or of the map copy are returned; what was copied stays.
    [[nodiscard]] zResult CopyFrom(CLayerBase* other) override;
    // The data chunk (paper record, grain PNG, the five planes, the negative-depth
    // mark), then the header chunk. progress advances by 1 once the plane sizes are
    // known and by 4, 2, 2, 1, 1 after planes 0..4.
    [[nodiscard]] zResult Write(zCStream* stream, int32_t flag, zCProgress* progress) override;
    // The settings alone for in-memory records: the paper record with the depth's sign,
    // the grain image's identity (valid in this process only), the fixed-size header.
    [[nodiscard]] zResult WriteState(zCStream* stream) override;
    // The data tags; any other goes to the base.
    [[nodiscard]] zResult ReadChunk(zCStream* stream, uint32_t tag, int64_t& size, zCProgress* progress) override;
    // Walks a paint layer's record of byteCount bytes as ReadChunks reads it, calling
    // grain(position, size) for each grain picture the read would decode, the stream at
    // its payload; stops at what the read would refuse, or at grain's code.
    using GrainVisit = std::function<zResult(int64_t position, int64_t size)>;
    [[nodiscard]] static zResult WalkGrains(zCStream* stream, int64_t byteCount, const GrainVisit& grain);
    // The largest grain picture a layer of width x height takes: sides up to twice its
    // larger side (1024 at least) and pixels up to four times its own (1024 x 1024 at
    // least); no more of a grain can show, as it is tiled at up to two texels a cell.
    static void GrainLimits(int32_t width, int32_t height, int64_t& side, int64_t& pixels);
    static bool TakesGrain(int32_t width, int32_t height, int64_t grainWidth, int64_t grainHeight);
    // The largest painting's side (the backbone's kMaxCanvasSide). A layer read from a
    // file or a step keeps any grain a layer of the largest painting takes: the grain was
    // taken while the painting was of some size, and Image Size may have made it
    // smaller since, so the painting's own size says nothing of what it may hold. The
    // pictures' budget weighs each grain kept.
    static constexpr int32_t kLargestPaintingSide = 32000;
    static bool KeepsGrain(int64_t grainWidth, int64_t grainHeight) {
        return TakesGrain(kLargestPaintingSide, kLargestPaintingSide, grainWidth, grainHeight);
    }
    // Reads the size of the grain picture at the stream's position from its header (the
    // position is kept): 0 when a layer of width x height (0 x 0: any) takes it, 12 when
    // it is larger than such a layer takes or than the decoders read, else the header's
    // failure.
    static zResult ReadTakenGrainSize(zCStream* picture, int32_t width, int32_t height, int64_t& grainWidth,
                                      int64_t& grainHeight);
    // The size the header of the grain picture at the stream's position gives and what
    // its decoder holds beside its pixels, read as the painting's pictures are weighed:
    // false for a picture the read will not take (unreadable, or larger than a layer
    // keeps). The position is kept.
    static bool GrainCost(zCStream& picture, zCPoint& grain, int64_t& work);

    // The paper colour and amount setters mark the layers changed.
    virtual void SetPaperColour(const CPixel& value);
    virtual CPixel GetPaperColour() const { return paperColour; }
    virtual void SetPaperGloss(float value) { paperGloss = value; }
    virtual float GetPaperGloss() const { return paperGloss; }
    virtual void SetPaperSheen(float value) { paperSheen = value; }
    virtual float GetPaperSheen() const { return paperSheen; }
    virtual void SetGrainDepth(float value) { grainDepth = value; }
    virtual float GetGrainDepth() const { return grainDepth; }
    virtual void SetGrainScale(float value) { grainScale = value; }
    virtual float GetGrainScale() const { return grainScale; }
    virtual void SetPaperExtra(float value) { paperExtra = value; }
    virtual float GetPaperExtra() const { return paperExtra; }
    virtual void SetPaperFlag(int32_t value) { paperFlag = value; }
    virtual int32_t GetPaperFlag() const { return paperFlag; }
    virtual void SetPaperAmount(float value);
    virtual float GetPaperAmount() const { return paperAmount; }
    virtual zCString GetGrainName() const { return grainName; }
    virtual void SetGrainName(const zCString& value) { grainName = value; }
    virtual CPaintCellMap* GetCells() { return &cells; }
    virtual const CPaintCellMap* GetCells() const { return &cells; }
    // The preview, made and drawn whole first when it has no pixels yet.
    virtual CImage* GetPreview();
    // Releases the current grain image and names the new one (null: none). A new image
    // whose held flag is 0 is announced to the backbone (kMsgGrainImageTaken, this layer
    // and the image) so that a registry can take it. 0.
    [[nodiscard]] virtual zResult SetGrainImage(CImage8* image);
    virtual CImage8* GetGrainImage() const { return grainImage; }
    // Adds the square of every existing tile.
    virtual void AddTileRegion(CRegion& region);
    // Deletes every tile, then redraws the preview.
    virtual void ClearPaint();
    // Wetness 0 in every existing cell.
    virtual void DryCells();
    // Wetness 65535 in every existing cell that is not empty.
    virtual void WetPaintedCells();
    // Readies a fully opaque layer (every cell alpha 253 or more) for painting on
    // paper: raises amounts to the grain relief above baseAmount, sets gloss, clears
    // sheen, wets every cell. Any other layer is left as it is. Returns 0.
    [[nodiscard]] virtual zResult PrimeSurface(int32_t baseAmount);
    // A new 8-bit image of the painted cells' alpha over their bounding box widened by
    // margin on each side, its top-left in canvas coordinates stored in originOut; null
    // when nothing is painted or the image cannot be made. The caller owns it.
    virtual CImage8* MakeAlphaMask(int32_t margin, zCPoint& originOut);
    // The map transformed into newSize; then content rect = bounds, empty tiles freed,
    // preview redrawn.
    [[nodiscard]] virtual zResult TransformCells(const CLayerTransform& transform, const zCPoint& newSize);
    // The transformed cells made aside in `fresh`, the layer unchanged, for a caller that
    // puts several layers' in place together (TakeCells) once all are made.
    [[nodiscard]] zResult TransformCellsInto(CPaintCellMap& fresh, const CLayerTransform& transform,
                                             const zCPoint& newSize);
    // The cells of `fresh` become the layer's; then as TransformCells.
    void TakeCells(CPaintCellMap& fresh);
    // Draws row `row` of the layer (its paint over its paper) onto destRow with the
    // layer's blend mode and opacity times multiplier. rowWidth is the destination row's
    // width in pixels (negative: the layer's width): only the overlap of the layer and
    // the row is touched, and rows outside the layer draw nothing.
    virtual void CompositeRow(int32_t layerIndex, int32_t row, CPixel* destRow, float multiplier,
                              int32_t rowWidth = -1);
    // Brings the preview up to date where needed and copies the changed part into the
    // thumbnail's image, which is asked to redraw it. Returns 0 or the copy's failure.
    [[nodiscard]] virtual zResult RefreshThumbnail(const CLayerThumbnail* thumbnail, const zCPoint& canvasSize);
    // content rect = rect when it is empty, else the union of both.
    virtual void ExtendContentRect(const zCRect& rect);
    // RenderPreview over the whole preview.
    [[nodiscard]] virtual zResult UpdatePreview(const zCPoint& canvasSize);
    // The 40-byte paper record: colour, gloss, depth (sign cleared with absoluteDepth),
    // sheen, scale, extra, opacity, amount, visible, paper flag.
    [[nodiscard]] virtual zResult WritePaperSettings(zCStream* stream, int32_t absoluteDepth);
    // Takes the record's paper values and makes the grain image from it (CCanvasInfo::
    // CreateGrainImage8); a quiet record takes it without announcing it. The grain is
    // made for a layer of `painting`'s size (0 x 0: this layer's): one larger than such
    // a layer takes is told and refused, kHandledResult, the paper as it was.
    [[nodiscard]] virtual zResult ApplyPaperRecord(CCanvasInfo* record, const zCPoint& painting = zCPoint(0, 0));
    // The record's grain made for a layer of `painting`'s size (0 x 0: this layer's), in
    // `image` (the caller's; null when the record names none that can be made); one larger
    // than such a layer takes is told and refused: kHandledResult, nothing made.
    [[nodiscard]] zResult MakePaperGrain(const CCanvasInfo* record, const zCPoint& painting, CImage8*& image) const;
    // Takes the record's paper values and the grain made from it (which the layer takes,
    // or deletes when it cannot). 0, or what taking the grain answered.
    [[nodiscard]] zResult TakePaperRecord(const CCanvasInfo* record, CImage8* image);
    // Redraws the preview pixels of rect (preview coordinates); a preview not yet made is
    // made and drawn whole.
    [[nodiscard]] virtual zResult RenderPreview(const zCRect& rect, const zCFPoint& canvasSize, CImage8* mask,
                                                CLayer* otherLayer);
    // set non-zero: ApplyPaperRecord, redraw the preview and ask the backbone for a
    // canvas refresh (its answer returned). set 0: fill the record from the layer. A
    // null record: 0, nothing done.
    [[nodiscard]] virtual zResult PaperSettings(CCanvasInfo* record, int32_t set);

    // Bakes the layers from..to (either order) of the list into this layer, colours and
    // cell values, so that it drawn normally over what lies below looks as the run did.
    // 0 also when there is nothing to merge; 1 when the groups around the run do not
    // fit; kOutOfMemory when working storage or a grain image's pixels cannot be had.
    [[nodiscard]] zResult MergeLayers(zCArray<CLayerBase*>& layers, int32_t from, int32_t to, zCProgress* progress);

    CPaintCellMap cells;
    CPixel paperColour = 0xFFFFFFFA;
    float paperGloss = 0.2f;
    float grainDepth = 0.5f;
    float paperSheen = 0.0f;
    float grainScale = 0.5f;
    float paperExtra = 0.0f;
    CImage8* grainImage = nullptr;
    float paperAmount = 1.0f;
    int32_t paperFlag = 1;
    zCString grainName;
    CImage preview;
    // The area whose preview is out of date.
    zCRect contentRect;
    // Set for a layer read from another painting (the layer clipboard): its planes,
    // whatever their size, are cut to the layer's own (an unsized or empty layer takes
    // the first plane's); reading them clears the flag. Otherwise a plane must have the
    // size of the layer (a layer not yet sized takes its first plane's).
    int32_t takesPlaneSize = 0;
    // Grain pictures among the chunks read that could not be decoded or taken: the grain
    // stayed as it was, and whoever reads the layer from a file tells the user.
    int32_t unreadGrains = 0;
    // How the read takes a grain picture, by the door that reads the layer, so that each
    // door weighs the grain once before it is decoded. kDecode: decoded, the door having
    // weighed it (a painting file is weighed whole before its read). kAdmitted: the
    // painting's rule is asked first with the grain, in place of the layer's, and its
    // decoder's work (a layer pasted in: a refusal is told as a layer not added).
    // kWeighed: not decoded; its size and its decoder's work are kept in weighedGrain and
    // weighedWork for the door to weigh (an undo step checked before it is applied).
    enum class GrainRead { kDecode, kAdmitted, kWeighed };
    GrainRead grainRead = GrainRead::kDecode;
    zCPoint weighedGrain;
    int64_t weighedWork = 0;

private:
    void ResetContentRect() { contentRect = cells.bounds; }
    // Gives the preview its pixels at the size asked for when it has none; true when it
    // was made now and is still to be drawn.
    bool HoldPreview();

    // What SetPreviewSize asked for.
    zCPoint previewWanted_;
};

// While it lives, a paint layer of another size than the canvas holds, in place of its
// own cells, those an untransformed bake would give it: centred on the canvas and cut to
// it. A picture pasted for a transform keeps all its cells until the transform is baked;
// what reads every layer at the canvas's size (the lit render, the painting's writer)
// reads it as it will land. Its own cells come back when this ends.
class CPlacedLayerCells {
public:
    CPlacedLayerCells() = default;
    ~CPlacedLayerCells() { Restore(); }
    CPlacedLayerCells(const CPlacedLayerCells&) = delete;
    CPlacedLayerCells& operator=(const CPlacedLayerCells&) = delete;

    // 0, or the bake's failure (the layer as it was). No layer, or one of the canvas's
    // size, stays as it is.
    [[nodiscard]] zResult Place(CLayer* layer, const zCPoint& canvasSize);
    // The layer's own cells back (also at the end).
    void Restore();

private:
    CLayer* layer_ = nullptr;
    CPaintCellMap kept_;
};
