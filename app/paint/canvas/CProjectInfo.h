#pragma once
// The description of a painting as the rest of the program sees it: its pixel size,
// name, file, resolution and units, and whether it has unsaved changes. New and opened
// paintings hand one to the canvas; its second text (the source image's path), else its
// file, when not empty, is the tracing image to load with the painting.

#include <cstdint>

#include "framework/FileIO/zCFRef.h"
#include "framework/core/text/zCString.h"

class CCanvasInfo;

class CProjectInfo {
public:
    // 800 x 600, name "%%%", 72 dpi, pixels.
    CProjectInfo() : name(u"%%%") {}
    CProjectInfo(int32_t width, int32_t height, const zCString& name, const zCString& secondText, uint32_t value)
        : width(width), height(height), name(name), secondText(secondText), value(value) {}
    virtual ~CProjectInfo() = default;
    CProjectInfo(const CProjectInfo&) = delete;
    CProjectInfo& operator=(const CProjectInfo&) = delete;

    int32_t width = 800;
    int32_t height = 600;
    zCString name;
    zCFRef file;
    int32_t modified = 0;
    zCString secondText;
    uint32_t value = 0;
    float resolution = 72.0f;
    int32_t units = 0;
    // The paper a new painting starts with (not owned); null for the default paper.
    CCanvasInfo* paper = nullptr;
};
