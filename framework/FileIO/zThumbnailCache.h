#pragma once
// The desktop's thumbnail cache (the freedesktop thumbnail rules): a file's thumbnail is
// a PNG named by the MD5 of the file's URI in $XDG_CACHE_HOME/thumbnails/large (or
// ~/.cache/...), holding the text chunks Thumb::URI and Thumb::MTime so that file
// managers can tell whether it still matches the file.

#include <cstdint>
#include <string>

#include "framework/core/base/zResult.h"

// The file:// URI of an absolute path: bytes outside the path's safe set escaped as %XX.
std::string FileURIForPath(const std::string& absolutePath);
// The 32 lower-case hex digits of the bytes' MD5.
std::string MD5Hex(const void* data, size_t count);
// The cache file for a URI; empty when neither XDG_CACHE_HOME nor HOME names a place.
std::string ThumbnailCachePathFor(const std::string& uri);
// The PNG with the two text chunks inserted after its header chunk; empty when the bytes
// are no PNG.
std::string AddThumbnailText(const void* png, size_t count, const std::string& uri, int64_t mtime);
// Stores the thumbnail for the file at the path (made absolute): written to a temporary
// file in the cache folder (created 0700 when missing) and renamed, mode 0600. 0, 6 for
// bytes that are no PNG or a file that does not exist, 16 when the cache cannot be
// written.
zResult StoreFileThumbnail(const std::string& path, const void* png, size_t count);
