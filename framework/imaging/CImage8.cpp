/*
 * Pairs the pixel buffer with an optional coded block, which the image owns and deletes.
 */
#include "framework/imaging/CImage8.h"

#include "framework/imaging/CRLE8.h"
#include "framework/imaging/ImageCoding.h"

CImage8::CImage8() : CImageBase(false) { bitsPerPixel = 8; }

CImage8::CImage8(int32_t w, int32_t h) : CImage8() { Create(w, h); }

CImage8::~CImage8() { delete block; }

void CImage8::FreeBits() {
    delete block;
    // Reset because the destructor deletes block again; deleting null does nothing.
    block = nullptr;
    CImageBase::FreeBits();
}

zResult CImage8::Compress() { return CompressImage(*this, block); }

int32_t CImage8::IsCompressed() { return ImageIsCoded(block); }

zResult CImage8::Decompress() { return DecompressImage(*this, block); }
