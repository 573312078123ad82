#include "framework/core/containers/zCDictionary.h"

#include "framework/host/alert.h"

// A programming error shown to the developer as it happens, without the modal guards.
void ReportMissingKeyFunction() {
    host::GetAlert().Show(host::AlertKind::kWarning, "Message",
                          "zCDictionary::AddKey() called without a valid key return function set");
}
