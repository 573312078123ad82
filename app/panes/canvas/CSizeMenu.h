#pragma once
// The size menu of the canvas panes: the standard sizes of a text list, then, after a
// separator, the size presets of the application's and the user's size preset folders.
// The presets live from the menu's building until an item is chosen.

#include <cstdint>

#include "framework/core/base/zResult.h"
#include "framework/core/containers/zCArray.h"
#include "framework/core/math/zCPoint.h"

class CKV3SizePreset;
class CTextList;

// The lists: the standard items, and the menu the popup shows.
constexpr uint32_t kStandardSizesListId = 51511;
constexpr uint32_t kSizeMenuListId = 51512;
// The items of the standard list and the separator before the presets.
constexpr uint32_t kSizeItemWindow = 0xB2D05F74;
constexpr uint32_t kSizeItem640 = 0xB2D05F75;
constexpr uint32_t kSizeItem800 = 0xB2D05F76;
constexpr uint32_t kSizeItem1024 = 0xB2D05F77;
constexpr uint32_t kSizeItemSavePreset = 0xB2D05F78;
constexpr uint32_t kSizeItemSeparator = 0xB2D05E4D;
// The texts: the preset folder name, a preset that cannot be made.
constexpr uint32_t kSizeMenuFolderStringId = 0xB2D05F15;
constexpr uint32_t kSizeMenuMemoryStringId = 0xB2D05F7C;

// The pixel size of a standard item (640 x 480, 800 x 600, 1024 x 768); false for the
// window item and any other id.
bool StandardPixelSize(uint32_t item, zCPoint* size);

class CSizeMenu {
public:
    CSizeMenu() = default;
    ~CSizeMenu();
    CSizeMenu(const CSizeMenu&) = delete;
    CSizeMenu& operator=(const CSizeMenu&) = delete;

    // Fills the menu list (51512 unless another is named) of the application's pool: the standard items, and when
    // presets load, the separator and one item per preset with its index as id. 24 when
    // a list or the folder name is missing, or a preset cannot be made (reported).
    zResult Build(uint32_t menuListId = kSizeMenuListId);
    // The preset of an item id (an index), or null when it is none or not valid.
    const CKV3SizePreset* Preset(int32_t item) const;
    // Forgets the presets.
    void ClearPresets();

    CTextList* menu = nullptr;
    CTextList* standardSizes = nullptr;
    zCArray<CKV3SizePreset*> userSizes;
};
