#pragma once
// What the image and mask widgets share: reading rows of a plain or run-length coded
// image, the held-mark release, and their data-block chunks and the loading of the
// image or list those chunks name.

#include <cstdint>

#include "framework/core/app/zCAppServices.h"
#include "framework/core/base/zError.h"
#include "framework/core/resource/CResourcePool.h"
#include "framework/core/stream/zCMemFile.h"
#include "framework/core/text/zCString.h"
#include "framework/widgets/coloured/CCoWidget.h"
#include "framework/widgets/widget/WidgetData.h"

namespace image_widget {

// The application's pool of shared images.
constexpr int32_t kSharedImagePool = 1;

// Deletes the object unless a pool or list holds it; the pointer ends null.
template <class T>
void ReleaseHeld(T*& object) {
    if (object && object->held == 0) delete object;
    object = nullptr;
}

// Reads n pixels of row y from x on (inside the image), from the runs when the image
// is coded; false when its pixels cannot be reached.
template <class Nav, class Image, class Pixel>
bool ReadRow(Image* image, int32_t x, int32_t y, int32_t n, Pixel* out) {
    if (image->IsCompressed()) {
        if (!image->block) return false;
        image->block->Seek(x, y);
        image->block->NextRun(out, n);
        return true;
    }
    const zCRect rect(x - image->originX, y - image->originY, x - image->originX + n, y - image->originY + 1);
    Nav nav(image, &rect);
    if (!nav.valid || !nav.first || nav.width != n) return false;
    const Pixel* row = nav.Row(0);
    for (int32_t i = 0; i < n; ++i) out[i] = row[i];
    return true;
}

// The chunk and loading messages of one widget class.
struct Messages {
    const char* imag;
    const char* imls;
    const char* imlx;
    const char* imsh;
    const char* stim;
    const char* sharedLoad;     // 22, a shared image that cannot be loaded
    const char* load;           // 24, an image of its own that cannot be loaded
    const char* assign;         // 24, SetImage refused it
    const char* listLoad;       // 24
    const char* listAssign;     // 24
    const char* listIndex;      // 24
};

// The image chunks into the holder; other tags go to the coloured widget's parser.
template <class Holder>
[[nodiscard]] zResult ParseChunk(CWidget* widget, CChunkTag tag, zCMemFile* stream, CWidget::CWidgetDataHolder* base,
                                 const Messages& messages) {
    auto* holder = static_cast<Holder*>(base);
    zResult result = kSuccess;
    const char* message = nullptr;
    if (tag == WidgetTag("imag")) {
        message = messages.imag;
        result = ReadChunkText(stream, &holder->imageName);
    } else if (tag == WidgetTag("imls")) {
        message = messages.imls;
        result = ReadChunkText(stream, &holder->listName);
    } else if (tag == WidgetTag("imlx")) {
        message = messages.imlx;
        result = ReadChunkI32(stream, &holder->listIndex);
    } else if (tag == WidgetTag("imsh")) {
        message = messages.imsh;
        result = ReadChunkFlag(stream, &holder->shared);
    } else if (tag == WidgetTag("stim")) {
        message = messages.stim;
        result = ReadChunkFlag(stream, &holder->sizeToImage);
    } else if (tag == WidgetTag("imcm")) {
        // Kept for old records: the value says nothing any more.
        int32_t ignored = 0;
        message = "ImWidget imcm.";
        result = ReadChunkI32(stream, &ignored);
    } else {
        return CCoWidget::ParseChunk(widget, tag, stream, base);
    }
    if (result != kSuccess) ReportError(kResourceReadError, message);
    return result;
}

// After the chunks: the named image (shared through the image pool when the holder
// says so) or the named list and its cell, then the size-to-image step.
template <class Image, class List, class W, class Holder>
[[nodiscard]] zResult LoadNamed(W* widget, Holder& holder, zCStream* stream, const Messages& messages) {
    zResult result = kSuccess;
    if (holder.imageName.Length() > 0) {
        Image* loaded = nullptr;
        if (holder.shared) {
            if (gApplication)
                loaded = dynamic_cast<Image*>(gApplication->FindResourceByName(kSharedImagePool, holder.imageName));
            if (!loaded) {
                loaded = Image::CreateFromResByName(holder.imageName, stream, nullptr);
                if (!loaded) {
                    ReportError(kResourceNotFound, messages.sharedLoad);
                    return kResourceReadError;
                }
                CResourcePool* pool = gApplication ? gApplication->GetResourcePool(kSharedImagePool) : nullptr;
                // A pool that cannot take the image only loses the sharing; the widget still shows it.
                if (pool) (void)pool->Add(loaded);
            }
        } else if (!(loaded = Image::CreateFromResByName(holder.imageName, stream, nullptr))) {
            ReportError(kCreateObjectError, messages.load);
            return kResourceReadError;
        }
        if ((result = widget->SetImage(loaded, 0, 0)) != kSuccess) {
            ReportError(kCreateObjectError, messages.assign);
            if (loaded != widget->GetImage()) ReleaseHeld(loaded);
            return result;
        }
        // A widget that cannot take the image's size keeps the size its data gave.
        if (holder.sizeToImage) (void)widget->SizeToImage(0);
    } else if (holder.listName.Length() > 0) {
        List* loaded = List::CreateFromResByName(holder.listName, stream, nullptr);
        if (!loaded) {
            ReportError(kCreateObjectError, messages.listLoad);
            return kResourceReadError;
        }
        if ((result = widget->SetImageList(loaded)) != kSuccess) {
            ReportError(kCreateObjectError, messages.listAssign);
            delete loaded;
            return result;
        }
        if ((result = widget->SetImageIndex(holder.listIndex, 0, 0)) != kSuccess) {
            ReportError(kCreateObjectError, messages.listIndex);
            return result;
        }
        // As above, the data's size stays when the image's cannot be taken.
        if (holder.sizeToImage) (void)widget->SizeToImage(0);
    }
    return kSuccess;
}

}  // namespace image_widget
