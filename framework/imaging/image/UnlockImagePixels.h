#pragma once
// The early release of a navigator's pixel lock.

class CImNavBase;

// Releases the navigator's pixel lock before it goes: when it holds one, the image's
// unlock is called with the recorded point; then its image, lock record and valid flag
// are cleared, so its destructor unlocks nothing more. Image widgets use it when they
// drop their image while a navigator over it is still in scope.
void UnlockImagePixels(CImNavBase* navigator);
