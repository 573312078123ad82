#pragma once
// The record a stroke paints through. The canvas's stroke input builds it for each drag
// and hands the same record to every stroke operation of the tool.

#include <cstdint>

class CPaintCellNav;
class CImNav8;

struct CPaintTarget {
    CPaintCellNav* cells = nullptr;         // the whole cell map of the current paint layer
    CPaintCellNav* scratchCells = nullptr;  // the scratch layer, only while painting through stencils
    CImNav8* grain = nullptr;               // the 8-bit paper grain
    CImNav8* stencilMask = nullptr;         // present together with scratchCells
    int32_t grainStrength = 0;              // signed
    int32_t grainStep = 0;                  // 16.16: grain texels per cell
};
