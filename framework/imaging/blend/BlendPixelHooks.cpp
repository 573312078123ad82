#include "framework/imaging/blend/BlendPixelHooks.h"

#include "framework/imaging/pixel/PixelHelpers.h"

zBlendPixelFn gBlendPixel = BlendPixelLerp;
zBlendPixelAlphaFn gBlendPixelAlpha = BlendPixelLerpAlpha;
