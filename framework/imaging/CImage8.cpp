#include "framework/imaging/CImage8.h"

CImage8::CImage8() : CImageBase(false) { bitsPerPixel = 8; }

CImage8::CImage8(int32_t w, int32_t h) : CImage8() { Create(w, h); }
