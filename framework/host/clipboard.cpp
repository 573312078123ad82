#include "framework/host/clipboard.h"

#include "framework/host/BackendSlot.h"
#include "framework/host/null/NullClipboard.h"

namespace host {

namespace {
BackendSlot<Clipboard, NullClipboard> gClipboard;
}  // namespace

Clipboard& GetClipboard() { return gClipboard.Get(); }
Clipboard* SetClipboard(Clipboard* clipboard) { return gClipboard.Set(clipboard); }

}  // namespace host
