/*
 * Keeps the clipboard backend in use in one slot, and offers the Qt clipboard separately in builds
 * made with Qt.
 */
#include "framework/host/clipboard.h"

#include "framework/host/BackendSlot.h"
#include "framework/host/null/NullClipboard.h"

#if ZORVIK_HOST_QT
#include "framework/host/qt/QtClipboard.h"
#endif

namespace host {

namespace {
BackendSlot<Clipboard, NullClipboard> gClipboard;
}  // namespace

Clipboard& GetClipboard() { return gClipboard.Get(); }
Clipboard* SetClipboard(Clipboard* clipboard) { return gClipboard.Set(clipboard); }

Clipboard* GetSystemClipboard() {
#if ZORVIK_HOST_QT
    // Made on the first call; later calls return the same object.
    static QtClipboard system;
    return &system;
#else
    return nullptr;
#endif
}

}  // namespace host
