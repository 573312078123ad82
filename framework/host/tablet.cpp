/*
 * Keeps one shared tablet backend, a QtTablet unless SetTablet has installed another, for
 * GetTablet to return.
 */
#include "framework/host/tablet.h"

#include "framework/host/BackendSlot.h"
#include "framework/host/qt/QtTablet.h"

namespace host {

namespace {
BackendSlot<Tablet, QtTablet> gTablet;
}  // namespace

Tablet& GetTablet() { return gTablet.Get(); }
Tablet* SetTablet(Tablet* tablet) { return gTablet.Set(tablet); }

}  // namespace host
