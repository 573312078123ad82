#include "app/core/swatch/CSwatchInfo.h"

CSwatchInfo::CSwatchInfo() : name(UnnamedText()) {}

CSwatchInfo::~CSwatchInfo() = default;

CSwatchInfo* CSwatchInfo::Create(uint32_t colour) {
    CSwatchInfo* swatch = new CSwatchInfo();
    if (!swatch) return nullptr;
    if (!swatch->name.IsAllocated()) {
        delete swatch;
        return nullptr;
    }
    swatch->colour = colour;
    return swatch;
}

void DeleteSwatches(zCArray<CSwatchInfo*>& swatches) {
    for (int32_t i = 0; i < swatches.size; ++i) delete swatches.data[i];
    swatches.RemoveAll();
}

zResult CSwatchList::Append(CSwatchInfo* swatch) {
    if (!swatch) return kBadParameter;
    return Add(swatch);
}

zResult CSwatchList::GrowTo(int32_t index) {
    while (size <= index) {
        CSwatchInfo* swatch = CSwatchInfo::Create(CSwatchInfo::kEmptyColour);
        if (!swatch) return kCreateObjectError;
        if (const zResult r = Append(swatch)) {
            delete swatch;
            return r;
        }
    }
    return kSuccess;
}

void CSwatchList::DeleteAt(int32_t index) {
    if (index < 0 || index >= size) return;
    delete data[index];
    RemoveAt(index, 1);
}
