#pragma once
// Where the main backdrop gets its panes: the panes lie above the core, so the program
// installs a factory that makes them by kind. A kind the factory does not provide is
// skipped by the backdrop; a provided kind that comes back null could not be made.

#include <cstdint>

#include "app/core/backdrop/CBackdropPane.h"
#include "app/paint/canvas/CCanvas.h"
#include "framework/core/base/zCServiceSlot.h"

class CImage8;
class CStencilHandle;
class CWidget;

// One kind for each pane class the backdrop owns.
enum class CPaneKind : int32_t {
    kCleanBrush,
    kNewFile,
    kBusy,
    kProgress,
    kSavePrompt,
    kColourPicker,
    kToolPicker,
    kToolControls,
    kLayerStack,
    kTraceControls,
    kPaperControls,
    kMenuBar,
    kStringPrompt,
    kNumericEntry,
    kGrainPicker,
    kPopupManager,
    kSwatchFloater,
    kToolbox,
    kFloatingColour,
    kAbout,
    kUpdate,
    kDownload,
    kStencilPicker,
    kLayerTransform,
    kLayerInfo,
    kCustomColour,
    kNumericColourPicker,
    kResize,
    kAutoUpdate,
    kReference,
};
constexpr int32_t kPaneKindCount = static_cast<int32_t>(CPaneKind::kReference) + 1;

// The stencil manager the backdrop embeds: the canvas's stencil service, and what the
// backdrop asks of it.
class CStencilStore : public CStencilService {
public:
    // Works over the view (the backdrop).
    virtual zResult AttachView(CWidget* view) = 0;
    // A stencil from the file at the path.
    virtual zResult AddStencil(const zCString& path) = 0;
    // A new stencil over the grey image (null: none), of the kind and style, at the
    // position ((-1, -1) the manager's own placement, (-2, -2) under the pointer); it
    // takes the image, made into a stencil or not. Null when none is made.
    virtual CStencilHandle* AddImageStencil(CImage8* image, int32_t /*kind*/, int32_t /*style*/,
                                            const zCPoint& /*position*/);
    // A new stencil of the default shape at the position (kind and flags as the stencil
    // widgets take them), or null when none is made.
    virtual CStencilHandle* AddStencilAt(int32_t /*kind*/, int32_t /*flags*/, const zCPoint& /*position*/) {
        return nullptr;
    }
    // Lets go of the cached stencil images.
    virtual void FreeStencilImages() = 0;
    // Adds the size of each stencil's shape picture that the painting file writes.
    virtual void StencilPictureSizes(zCArray<zCPoint>& sizes) { (void)sizes; }
    virtual int32_t HandleMessage(uint32_t id, zCCmdTarget* sender, int64_t param, int32_t set) = 0;
    // The guide mask the backdrop keeps (window pixels), or null.
    virtual void SetGuideMask(CImage8* /*mask*/) {}
};

class CPaneFactory {
public:
    virtual ~CPaneFactory() = default;
    // Whether the factory makes panes of the kind.
    virtual int32_t Provides(CPaneKind kind) = 0;
    // A new pane of the kind, owned by the caller; null when it cannot be made.
    virtual CBackdropPane* MakePane(CPaneKind kind) = 0;
    // A new stencil manager, owned by the caller; null when there is none.
    virtual CStencilStore* MakeStencilStore() = 0;
};

extern zCServiceSlot<CPaneFactory> gPaneFactory;
