#pragma once
// What one kind of the main backdrop's panes answers beyond CBackdropPane. The pane
// class of that kind implements the interface beside its pane base; the core reaches it
// through the registry's typed lookup (Panes().Get<CColourPickerRole>()) or PaneRole<T>,
// which answer null for a pane of another kind, so that the caller skips the call.

#include <cstdint>

#include "app/core/backdrop/CBackdropPane.h"
#include "app/core/backdrop/CPaneFactory.h"
#include "framework/core/containers/zCArray.h"
#include "framework/core/math/zCPoint.h"
#include "framework/core/text/zCString.h"

class COSMenuManager;
class zCStream;

// The pane as the interface of its kind; null for null or a pane of another kind.
template <class Role>
Role* PaneRole(CBackdropPane* pane) {
    return dynamic_cast<Role*>(pane);
}

// The popup manager is initialised instead of created.
class CPopupManagerRole {
public:
    static constexpr CPaneKind kKind = CPaneKind::kPopupManager;
    virtual ~CPopupManagerRole() = default;
    virtual zResult Init() = 0;
};

// The colour picker's picker mode, kept in the preferences.
class CColourPickerRole {
public:
    static constexpr CPaneKind kKind = CPaneKind::kColourPicker;
    virtual ~CColourPickerRole() = default;
    virtual zResult SetPickerMode(uint32_t mode) = 0;
    virtual zResult GetPickerMode(uint32_t* mode) = 0;
};

// The layer stack puts its bottom edge at `bottom` (backdrop coordinates).
class CLayerStackRole {
public:
    static constexpr CPaneKind kKind = CPaneKind::kLayerStack;
    virtual ~CLayerStackRole() = default;
    virtual zResult SetTop(int32_t bottom) = 0;
};

// The layer information pane: its place, and its mode word (1: the second pane).
class CLayerInfoRole {
public:
    static constexpr CPaneKind kKind = CPaneKind::kLayerInfo;
    virtual ~CLayerInfoRole() = default;
    virtual zResult PlaceAt(const zCPoint& position, int32_t animate) = 0;
    virtual zResult SetModeWord(int32_t mode) = 0;
};

// A reference image pane's record in a painting file.
class CReferenceRole {
public:
    static constexpr CPaneKind kKind = CPaneKind::kReference;
    virtual ~CReferenceRole() = default;
    virtual zResult WriteChunks(zCStream* stream) = 0;
    // Reads a record of `size` bytes, chunk header included, from the stream.
    virtual zResult LoadImageData(zCStream* stream, int64_t size) = 0;
    // The width and height of the picture the pane holds, (0, 0) without one.
    virtual zCPoint PictureSize() = 0;
};

// The stencil picker: the path of every stencil it lists.
class CStencilPickerRole {
public:
    static constexpr CPaneKind kKind = CPaneKind::kStencilPicker;
    virtual ~CStencilPickerRole() = default;
    virtual zResult GetStencilPaths(zCArray<zCString>* paths) = 0;
};

// The floating colour follows the pointer until the button goes up.
class CFloatingColourRole {
public:
    static constexpr CPaneKind kKind = CPaneKind::kFloatingColour;
    virtual ~CFloatingColourRole() = default;
    virtual zResult TrackDrag() = 0;
};

// The menu bar's menu manager, which the application's menu events go to; null while
// it has none.
class CMenuBarRole {
public:
    static constexpr CPaneKind kKind = CPaneKind::kMenuBar;
    virtual ~CMenuBarRole() = default;
    virtual COSMenuManager* GetMenuManager() = 0;
};
