#include "framework/imaging/image/CImage8.h"

CImage8::CImage8() { bitsPerPixel = 8; }

// A constructor cannot report: without memory the image stays empty, which callers test.
CImage8::CImage8(int32_t w, int32_t h) : CImage8() { (void)Create(w, h); }
