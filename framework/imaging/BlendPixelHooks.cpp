/*
 * Gives both blend hooks their storage, starting them as lerp blends.
 */
#include "framework/imaging/BlendPixelHooks.h"

#include "framework/imaging/PixelHelpers.h"

zBlendPixelFn gBlendPixel = BlendPixelLerp;
zBlendPixelAlphaFn gBlendPixelAlpha = BlendPixelLerpAlpha;
