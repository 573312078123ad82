#pragma once
// The messages the paint engine sends and answers: each id with the type its parameter
// carries, and kPaintMessages, the table of who sends it where and who answers.
//
// The backbone passes every message it does not answer itself on to the canvas, the
// renderer and the current tool, and a set also to the root widget, which broadcasts
// it to the panes; the canvas ends every message it does not answer in the layer
// manager. "modified" below means the handler first sends kMsgSetModified.

#include <cstdint>

#include "app/paint/map/CPaintCellMap.h"
#include "framework/core/app/MsgId.h"
#include "framework/core/math/zCPoint.h"

class CCanvasInfo;
class CImage;
class CImage8;
class CPaintingPictures;
class CProjectInfo;
class zCFRef;
struct zCFPoint;
struct CLayerCountQuery;
struct CLayerGroupState;
struct CLayerIndexPair;
struct CLayerMapsRequest;
struct CLayerNameValue;
struct CLayerRenderRequest;
struct CLayerThumbnail;
struct CLayerValue;

// ---- document, tools and the backbone ----
constexpr MsgId<CProjectInfo*> kMsgDocumentSetup{0xFF000002};  // a new or opened painting
constexpr MsgId<void> kMsgSetModified{0xFF00000D};         // the backbone marks the document changed
constexpr MsgId<int32_t> kMsgStrokeEnded{0xFF000011};          // a stroke ended; -1
constexpr MsgId<int32_t> kMsgToolChanged{0xFF000034};           // the backbone's current tool changed; its id
constexpr MsgId<void> kMsgNoTool{0xFF000035};                   // no current tool
constexpr MsgId<int32_t*> kMsgCurrentToolId{0xFF000036};        // query: the current tool's id, 0 without one
constexpr MsgId<float*> kMsgSheen{0xFF001055};               // the sheen kept beside the current colour
constexpr MsgId<int32_t> kMsgLighting{0xFF001091};              // set: the renderer's lighting flag; query: answers it

// ---- the view ----
constexpr MsgId<void> kMsgZoomOut{0xFF000023};                        // the next zoom step down
constexpr MsgId<void> kMsgZoomIn{0xFF000024};                         // the next zoom step up
constexpr MsgId<void> kMsgTrackPointer{0xFF001047};                   // the current tool tracks the pointer once more
constexpr MsgId<float*> kMsgSetZoom{0xFF001048};                      // 1.0 = 100 %
constexpr MsgId<float*> kMsgRotation{0xFF001049};                     // in turns
constexpr MsgId<zCFPoint*> kMsgViewToCanvas{0xFF00104A};              // mapped in place
constexpr MsgId<int32_t*> kMsgMirrorHorizontal{0xFF00104B};
constexpr MsgId<int32_t*> kMsgMirrorVertical{0xFF00104C};
constexpr MsgId<void> kMsgHalfTurn{0xFF00104D};                       // turns the view by half a turn
constexpr MsgId<void> kMsgFitPage{0xFF00104E};                        // fits the page into the view
constexpr MsgId<int32_t> kMsgOperationBracket{0xFF001079};           // 0 before a view change, 1 after
// The canvas and every layer took a new size: what was asked and the size before. Sent
// only once the resize is whole, so that a resize that fails changes nothing its
// listeners keep.
struct CCanvasResized {
    CPaintCellMap::ResizeParams request;
    int32_t oldWidth = 0;
    int32_t oldHeight = 0;
};
constexpr MsgId<const CCanvasResized*> kMsgCanvasResized{0xFF00107D};
constexpr MsgId<zCPoint*> kMsgMoveView{0xFF003023};                   // the view rectangle's top-left

// ---- the tracing image ----
constexpr MsgId<const zCFRef*> kMsgLoadTracingImage{0xFF000029};
constexpr MsgId<CImage*> kMsgSetTracingImage{0xFF00002A};                // the canvas takes the image
constexpr MsgId<int32_t, int32_t*> kMsgShowTracingImage{0xFF00002B};     // 1 show, 0 hide, 2 toggle
constexpr MsgId<int32_t*> kMsgTracingColourPick{0xFF00002C};
constexpr MsgId<CImage**> kMsgTracingImage{0xFF00002D};                  // query
constexpr MsgId<void> kMsgClearTracingImage{0xFF00002E};
constexpr MsgId<int32_t*> kMsgTracingFitMode{0xFF00002F};
constexpr MsgId<float*> kMsgTracingOpacity{0xFF000030};
constexpr MsgId<float*> kMsgTracingScale{0xFF000031};
constexpr MsgId<float*> kMsgTracingValue{0xFF000032};                    // kept and answered only
constexpr MsgId<zCPoint*> kMsgTracingOffset{0xFF000033};
constexpr MsgId<void> kMsgTracingToLayer{0xFF000038};                    // painted into the current layer

// ---- refreshes and images ----
// 1 after changes of the layer list, 0 after a layer's content changed.
constexpr MsgId<int32_t> kMsgRefreshCanvas{0xFF001001};
constexpr MsgId<CLayerRenderRequest*> kMsgRenderLayerImage{0xFF001016};  // the image is made by the canvas
constexpr MsgId<CLayerMapsRequest*> kMsgExportLayerMaps{0xFF001017};
constexpr MsgId<CImage*> kMsgPasteAsTransform{0xFF001018};               // a new layer shown under a transform
constexpr MsgId<int32_t> kMsgShowLayerTransformPanel{0xFF00101E};        // the pasted layer's index
constexpr MsgId<CImage*> kMsgScaleDisplayInto{0xFF001037};

// ---- the layer list ----
constexpr MsgId<void> kMsgLayerOpStart{0xFF001089};           // before the list or a layer changes
constexpr MsgId<int32_t*> kMsgSelectLayer{0xFF001004};        // the index
constexpr MsgId<int32_t> kMsgCurrentLayerChanged{0xFF001005};  // the new current index
constexpr MsgId<CImage*> kMsgPlaceImage{0xFF000037};          // stretched over the current layer
constexpr MsgId<int32_t*> kMsgLayerCount{0xFF001002};
constexpr MsgId<CLayerCountQuery*> kMsgCountLayers{0xFF001003};
constexpr MsgId<int32_t> kMsgDryLayers{0xFF001008};               // index, -1 every paint layer
constexpr MsgId<int32_t> kMsgWetLayers{0xFF001009};               // index, -1 every paint layer
constexpr MsgId<int32_t> kMsgGetGrainImage{0xFF00100A};           // QueryGrainImage
constexpr MsgId<CLayerGroupState*> kMsgGetGroupState{0xFF00100B};  // word 0 the index
constexpr MsgId<CLayerValue*> kMsgLayerOpacity{0xFF00100C};        // {index, float}
constexpr MsgId<CLayerValue*> kMsgLayerVisibility{0xFF00100D};     // {index, float}; -1.0 solo
constexpr MsgId<int32_t> kMsgNewLayer{0xFF00100E};                 // 0 paint layer, 1 open group, 2 closed group
constexpr MsgId<int32_t> kMsgDeleteLayer{0xFF00100F};              // index
constexpr MsgId<int32_t> kMsgClearLayer{0xFF001010};               // index
constexpr MsgId<CLayerIndexPair*> kMsgMergeLayers{0xFF001011};
constexpr MsgId<CLayerIndexPair*> kMsgMoveLayer{0xFF001012};
constexpr MsgId<CLayerIndexPair*> kMsgDuplicateLayer{0xFF001013};
constexpr MsgId<void> kMsgFlatten{0xFF001014};
constexpr MsgId<int32_t> kMsgMergeGroup{0xFF001015};               // index
constexpr MsgId<CLayerValue*> kMsgLayerBlendMode{0xFF001019};      // {index, blend-mode string id}
constexpr MsgId<CLayerValue*> kMsgLayerHeightCombine{0xFF00101A};  // {index, height-combine string id}
constexpr MsgId<CLayerNameValue*> kMsgLayerName{0xFF00101B};
constexpr MsgId<int32_t> kMsgCopyLayer{0xFF00101C};                // index
constexpr MsgId<void> kMsgPasteLayer{0xFF00101D};
constexpr MsgId<int32_t> kMsgFinishTransform{0xFF00101F};          // non-zero commit, 0 cancel
constexpr MsgId<CLayerValue*> kMsgGroupOpenState{0xFF001020};      // {index, 1 open / else closed}
constexpr MsgId<int32_t*> kMsgCanPasteLayer{0xFF001021};
constexpr MsgId<CLayerValue*> kMsgHasOtherPaintLayer{0xFF001022};  // {index, out}
constexpr MsgId<int32_t> kMsgRevealLayer{0xFF001023};              // index
constexpr MsgId<zCPoint*> kMsgPreviewSize{0xFF001033};
constexpr MsgId<CLayerThumbnail*> kMsgLayerThumbnail{0xFF001034};
constexpr MsgId<int32_t> kMsgLayerPreviewImage{0xFF001035};        // QueryLayerPreviewImage

// ---- a paint layer's ----
constexpr MsgId<CImage8*> kMsgGrainImageTaken{0xFF001024};  // a layer took an image no registry holds
constexpr MsgId<const CImage8*> kMsgGrainImageKnown{0xFF001025};  // IsGrainImageKnown
// Asked of the painting's one rule (what a file of it opens: the pictures' budget, the
// most references and image stencils) before any change to what the painting holds is
// kept. The layers, grains and stencils the model holds as it is sent are weighed where
// they stand; the change names only what is still to be added beside them. kSuccess to
// keep the change; kHandledResult when it is refused (the user has been told why, once:
// the change is undone and nothing more is reported).
// A paint layer and the grain it will hold (0 x 0: none of its own, so that it holds the
// grain of the paint layer below it), or that it goes.
struct CLayerGrain {
    const void* layer = nullptr;
    zCPoint grain;
    bool removed = false;
};
struct CPaintingChange {
    // Paint layers still to be added, with the grains they will write.
    const zCPoint* grains = nullptr;
    int32_t grainCount = 0;
    // The change adds layers (those of `grains`, or one just placed in the stack): what
    // it adds to the pictures is the grain each saves, and a refusal says so.
    bool addsLayers = false;
    // A reference pane to be kept, with a picture of that size.
    bool addsReference = false;
    int32_t referenceWidth = 0;
    int32_t referenceHeight = 0;
    // An image stencil to be added, with a shape of that size.
    bool addsStencil = false;
    int32_t stencilWidth = 0;
    int32_t stencilHeight = 0;
    // The grain of this paint layer replaced by one of that size.
    const void* grainLayer = nullptr;
    int32_t grainWidth = 0;
    int32_t grainHeight = 0;
    // More paint layers whose grains are replaced (a step putting layers back in place).
    const CLayerGrain* replacedGrains = nullptr;
    int32_t replacedCount = 0;
    // Pictures still to be added, weighed from their saved forms (the stencils a step
    // puts back).
    const CPaintingPictures* saved = nullptr;
    // The tracing image replaced by one of that size.
    bool replacesTracing = false;
    int32_t tracingWidth = 0;
    int32_t tracingHeight = 0;
    // What the decoder of the picture to be added holds beside its pixels while it
    // decodes: weighed on top of the pictures, as the painting reader weighs it.
    int64_t decodeWork = 0;
};
constexpr MsgId<const CPaintingChange*> kMsgAdmitPaintingChange{0xFF001099};
// A layer's own form: a set applies the record, a query fills it.
constexpr MsgId<CCanvasInfo*> kMsgPaperSettings{0xFF001006};
// The form sent to the backbone, which hands the record to the layer at the index
// (negative: the current layer), recording the layer's settings for undo before a set.
struct CLayerPaperRequest {
    CCanvasInfo* record = nullptr;
    int32_t index = -1;
};
constexpr MsgId<CLayerPaperRequest*> kMsgLayerPaper{0xFF001006};

// Three queries answer through the sender argument, which then is the address of the
// answer and not an object. These name both sides so the cast is written once. The
// receiver is the backbone, or the layer manager itself; none answers nothing.
// The grain image of the paint layer at the index (negative: the current one); null
// for none.
CImage8* QueryGrainImage(zCCmdTarget* receiver, int32_t index);
// The preview image of the paint layer at the index; null for none.
CImage* QueryLayerPreviewImage(zCCmdTarget* receiver, int32_t index);
// Non-zero when the image is one the application keeps. The address is only compared
// with the images kept, so it may name none (a layer record's stored identity).
int32_t IsGrainImageKnown(zCCmdTarget* receiver, const CImage8* image);
// The answering side: each writes the answer where the query's sender argument points
// (nothing without one).
void AnswerGrainImage(zCCmdTarget* sender, CImage8* image);
void AnswerLayerPreviewImage(zCCmdTarget* sender, CImage* image);
void AnswerGrainImageKnown(zCCmdTarget* sender, int32_t known);

// clang-format off
inline constexpr MsgInfo kPaintMessages[] = {
    ZORVIK_MSG_ROW(kMsgDocumentSetup,       kEither, kToBackbone,       "canvas"),
    ZORVIK_MSG_ROW(kMsgSetModified,    kSet,    kToBackbone,       "backbone"),
    ZORVIK_MSG_ROW(kMsgStrokeEnded,        kSet,    kToBackbone,       "backbone"),
    ZORVIK_MSG_ROW(kMsgToolChanged,         kSet,    kToBackbone,       "canvas"),
    ZORVIK_MSG_ROW(kMsgNoTool,              kSet,    kToBackbone,       "canvas"),
    ZORVIK_MSG_ROW(kMsgCurrentToolId,       kQuery,  kToBackbone,       "backbone"),
    ZORVIK_MSG_ROW(kMsgSheen,            kEither, kToBackbone,       "backbone"),
    ZORVIK_MSG_ROW(kMsgLighting,            kEither, kToBackbone,       "renderer's owner"),
    ZORVIK_MSG_ROW(kMsgZoomOut,             kSet,    kToBackbone,       "canvas"),
    ZORVIK_MSG_ROW(kMsgZoomIn,              kSet,    kToBackbone,       "canvas"),
    ZORVIK_MSG_ROW(kMsgTrackPointer,        kSet,    kToBackbone,       "canvas"),
    ZORVIK_MSG_ROW(kMsgSetZoom,             kEither, kToBackbone,       "canvas"),
    ZORVIK_MSG_ROW(kMsgRotation,            kEither, kToBackbone,       "canvas"),
    ZORVIK_MSG_ROW(kMsgViewToCanvas,        kEither, kToBackbone,       "canvas"),
    ZORVIK_MSG_ROW(kMsgMirrorHorizontal,    kEither, kToBackbone,       "canvas"),
    ZORVIK_MSG_ROW(kMsgMirrorVertical,      kEither, kToBackbone,       "canvas"),
    ZORVIK_MSG_ROW(kMsgHalfTurn,            kSet,    kToBackbone,       "canvas"),
    ZORVIK_MSG_ROW(kMsgFitPage,             kSet,    kToBackbone,       "canvas"),
    ZORVIK_MSG_ROW(kMsgOperationBracket,   kSet,    kToBackbone,       "panes"),
    ZORVIK_MSG_ROW(kMsgCanvasResized,       kSet,    kToRoot,           "panes"),
    ZORVIK_MSG_ROW(kMsgMoveView,            kEither, kToBackbone,       "canvas"),
    ZORVIK_MSG_ROW(kMsgLoadTracingImage,    kSet,    kToBackbone,       "canvas"),
    ZORVIK_MSG_ROW(kMsgSetTracingImage,     kSet,    kToBackbone,       "canvas"),
    ZORVIK_MSG_ROW(kMsgShowTracingImage,    kEither, kToBackbone,       "canvas"),
    ZORVIK_MSG_ROW(kMsgTracingColourPick,   kEither, kToBackbone,       "canvas"),
    ZORVIK_MSG_ROW(kMsgTracingImage,        kQuery,  kToBackbone,       "canvas"),
    ZORVIK_MSG_ROW(kMsgClearTracingImage,   kSet,    kToBackbone,       "canvas"),
    ZORVIK_MSG_ROW(kMsgTracingFitMode,      kEither, kToBackbone,       "canvas"),
    ZORVIK_MSG_ROW(kMsgTracingOpacity,      kEither, kToBackbone,       "canvas"),
    ZORVIK_MSG_ROW(kMsgTracingScale,        kEither, kToBackbone,       "canvas"),
    ZORVIK_MSG_ROW(kMsgTracingValue,        kEither, kToBackbone,       "canvas"),
    ZORVIK_MSG_ROW(kMsgTracingOffset,       kEither, kToBackbone,       "canvas"),
    ZORVIK_MSG_ROW(kMsgTracingToLayer,      kSet,    kToBackbone,       "canvas"),
    ZORVIK_MSG_ROW(kMsgRefreshCanvas,       kEither, kToBackboneOrRoot, "canvas, layer manager"),
    ZORVIK_MSG_ROW(kMsgRenderLayerImage,    kSet,    kToBackbone,       "canvas"),
    ZORVIK_MSG_ROW(kMsgExportLayerMaps,     kSet,    kToBackbone,       "canvas"),
    ZORVIK_MSG_ROW(kMsgPasteAsTransform,    kSet,    kToBackbone,       "canvas"),
    ZORVIK_MSG_ROW(kMsgShowLayerTransformPanel, kSet, kToRoot,           "main backdrop"),
    ZORVIK_MSG_ROW(kMsgScaleDisplayInto,    kSet,    kToBackbone,       "canvas"),
    ZORVIK_MSG_ROW(kMsgLayerOpStart,        kSet,    kToRoot,           "nobody"),
    ZORVIK_MSG_ROW(kMsgSelectLayer,         kEither, kToBackbone,       "layer manager"),
    ZORVIK_MSG_ROW(kMsgCurrentLayerChanged, kSet,    kToRoot,           "panes"),
    ZORVIK_MSG_ROW(kMsgPlaceImage,          kSet,    kToBackbone,       "layer manager"),
    ZORVIK_MSG_ROW(kMsgLayerCount,          kEither, kToBackbone,       "layer manager"),
    ZORVIK_MSG_ROW(kMsgCountLayers,         kEither, kToBackbone,       "layer manager"),
    ZORVIK_MSG_ROW(kMsgDryLayers,           kEither, kToBackbone,       "layer manager"),
    ZORVIK_MSG_ROW(kMsgWetLayers,           kEither, kToBackbone,       "layer manager"),
    ZORVIK_MSG_ROW(kMsgGetGrainImage,       kQuery,  kToBackbone,       "layer manager"),
    ZORVIK_MSG_ROW(kMsgGetGroupState,       kQuery,  kToBackbone,       "layer manager"),
    ZORVIK_MSG_ROW(kMsgLayerOpacity,        kEither, kToBackbone,       "layer manager"),
    ZORVIK_MSG_ROW(kMsgLayerVisibility,     kEither, kToBackbone,       "layer manager"),
    ZORVIK_MSG_ROW(kMsgNewLayer,            kEither, kToBackbone,       "layer manager"),
    ZORVIK_MSG_ROW(kMsgDeleteLayer,         kEither, kToBackbone,       "layer manager"),
    ZORVIK_MSG_ROW(kMsgClearLayer,          kEither, kToBackbone,       "layer manager"),
    ZORVIK_MSG_ROW(kMsgMergeLayers,         kEither, kToBackbone,       "layer manager"),
    ZORVIK_MSG_ROW(kMsgMoveLayer,           kEither, kToBackbone,       "layer manager"),
    ZORVIK_MSG_ROW(kMsgDuplicateLayer,      kEither, kToBackbone,       "layer manager"),
    ZORVIK_MSG_ROW(kMsgFlatten,             kEither, kToBackbone,       "layer manager"),
    ZORVIK_MSG_ROW(kMsgMergeGroup,          kEither, kToBackbone,       "layer manager"),
    ZORVIK_MSG_ROW(kMsgLayerBlendMode,      kEither, kToBackbone,       "layer manager"),
    ZORVIK_MSG_ROW(kMsgLayerHeightCombine,  kEither, kToBackbone,       "layer manager"),
    ZORVIK_MSG_ROW(kMsgLayerName,           kEither, kToBackbone,       "layer manager"),
    ZORVIK_MSG_ROW(kMsgCopyLayer,           kEither, kToBackbone,       "layer manager"),
    ZORVIK_MSG_ROW(kMsgPasteLayer,          kEither, kToBackbone,       "layer manager"),
    ZORVIK_MSG_ROW(kMsgFinishTransform,     kEither, kToBackbone,       "layer manager"),
    ZORVIK_MSG_ROW(kMsgGroupOpenState,      kEither, kToBackbone,       "layer manager"),
    ZORVIK_MSG_ROW(kMsgCanPasteLayer,       kEither, kToBackbone,       "layer manager"),
    ZORVIK_MSG_ROW(kMsgHasOtherPaintLayer,  kEither, kToBackbone,       "layer manager"),
    ZORVIK_MSG_ROW(kMsgRevealLayer,         kSet,    kToBackbone,       "layer manager"),
    ZORVIK_MSG_ROW(kMsgPreviewSize,         kEither, kToBackbone,       "layer manager"),
    ZORVIK_MSG_ROW(kMsgLayerThumbnail,      kEither, kToBackbone,       "layer manager"),
    ZORVIK_MSG_ROW(kMsgLayerPreviewImage,   kQuery,  kToBackbone,       "layer manager"),
    ZORVIK_MSG_ROW(kMsgGrainImageTaken,     kSet,    kToBackbone,       "layer manager"),
    ZORVIK_MSG_ROW(kMsgAdmitPaintingChange, kSet,    kToRoot,           "main backdrop"),
    ZORVIK_MSG_ROW(kMsgGrainImageKnown,     kQuery,  kToBackbone,       "layer manager"),
    ZORVIK_MSG_ROW(kMsgLayerPaper,    kEither, kToBackbone,       "backbone, then the layer"),
};
// clang-format on
