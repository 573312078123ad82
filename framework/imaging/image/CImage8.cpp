#include "framework/imaging/image/CImage8.h"

CImage8::CImage8() { bitsPerPixel = 8; }

CImage8::CImage8(int32_t w, int32_t h) : CImage8() { Create(w, h); }
