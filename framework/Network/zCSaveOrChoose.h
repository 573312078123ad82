#pragma once
// Where a download goes when the session opens its output itself: the file a reference
// names, or one the user picks when it names none. The file layer above installs the
// dialog-backed form; without it a reference that names no file fails.

#include <cstdint>

#include "framework/core/base/zCServiceSlot.h"
#include "framework/core/base/zResult.h"

class zCFile;
class zCFRef;

class zCSaveOrChoose {
public:
    virtual ~zCSaveOrChoose() = default;
    // Opens the file the reference names in the stream with the access mode (zCFile's:
    // 2 creates or empties it, 3 writes an existing one), asking the user for a file
    // first when the reference names none (the choice is stored in it). 0, 6 when there
    // is still no file, 2 when the user cancelled, or the open's result.
    virtual zResult SaveOrChooseFile(zCFile& stream, zCFRef& file, int32_t access) = 0;
};

// The form installed; while none is, the plain one serves.
extern zCServiceSlot<zCSaveOrChoose> gSaveOrChoose;
// The form in use; never null.
zCSaveOrChoose& GetSaveOrChoose();
