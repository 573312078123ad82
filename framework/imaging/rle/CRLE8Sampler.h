#pragma once
// Bilinear sampling of a CRLE8 block without decoding it.

#include "framework/imaging/rle/CRLE8.h"
#include "framework/imaging/rle/CRLESamplerT.h"

using CRLE8Sampler = CRLESamplerT<CRLE8>;
