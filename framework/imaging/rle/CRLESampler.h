#pragma once
// Bilinear sampling of a CRLE block without decoding it; colour and alpha are
// interpolated together, two channels per multiplication.

#include "framework/imaging/rle/CRLE.h"
#include "framework/imaging/rle/CRLESamplerT.h"

using CRLESampler = CRLESamplerT<CRLE>;
