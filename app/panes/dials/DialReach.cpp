#include "app/panes/dials/DialReach.h"

// The text prompt and the popup manager are not part of this build yet: nothing opens.

zResult ShowDialPrompt(zCCmdTarget*, const DialPromptRequest&) { return kBadParameter; }

zResult ShowDialMenu(zCCmdTarget*, uint32_t, const zCPoint&, const zCArray<uint32_t>&) { return kBadParameter; }

int32_t DialMenuDescription(zCCmdTarget*) { return -1; }
