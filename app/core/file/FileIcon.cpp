// The saved painting's thumbnail, offered to the desktop: the thumbnail cache is where
// file managers look for a document's picture on this system.

#include "app/core/file/PaintingFile.h"
#include "framework/FileIO/zCFRef.h"
#include "framework/FileIO/zThumbnailCache.h"

void SetFileCustomIcon(const zCFRef& file, const void* data, int64_t count) {
    if (!file.IsValid() || !data || count <= 0) return;
    // Nothing here may fail the save.
    (void)StoreFileThumbnail(file.GetPathString().ToUTF8(), data, static_cast<size_t>(count));
}
