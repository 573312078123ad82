/*
 * Creates swatches and manages a list that owns them through raw pointers. Ownership moves only
 * when Append succeeds, so after a failure the caller still has to delete the swatch, as GrowTo
 * does.
 */
#include "app/core/swatch/CSwatchInfo.h"

CSwatchInfo::CSwatchInfo() : name(UnnamedText()) {}

CSwatchInfo::~CSwatchInfo() = default;

CSwatchInfo* CSwatchInfo::Create(uint32_t colour) {
    CSwatchInfo* swatch = new CSwatchInfo();
    if (!swatch) return nullptr;
    // The constructor cannot return an error, so a name that failed to allocate is caught here.
    if (!swatch->name.IsAllocated()) {
        delete swatch;
        return nullptr;
    }
    swatch->colour = colour;
    return swatch;
}

void CSwatchList::Clear() {
    for (int32_t i = 0; i < swatches_.size; ++i) delete swatches_.data[i];
    swatches_.RemoveAll();
}

zResult CSwatchList::Append(CSwatchInfo* swatch) {
    if (!swatch) return kBadParameter;
    return swatches_.Add(swatch);
}

zResult CSwatchList::GrowTo(int32_t index) {
    // With 2 swatches, GrowTo(4) adds 3 and ends at size 5; a negative index adds none.
    while (swatches_.size <= index) {
        CSwatchInfo* swatch = CSwatchInfo::Create(CSwatchInfo::kEmptyColour);
        if (!swatch) return kCreateObjectError;
        if (const zResult r = Append(swatch)) {
            delete swatch;
            return r;
        }
    }
    return kSuccess;
}

void CSwatchList::RemoveAt(int32_t index) {
    if (index < 0 || index >= swatches_.size) return;
    delete swatches_.data[index];
    swatches_.RemoveAt(index, 1);
}
