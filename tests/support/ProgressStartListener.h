#pragma once
// Hears the progress commands for a test: the style and the title of each piece of work
// begun, the busy ring being style 1.

#include <cstdint>
#include <string>
#include <vector>

#include "framework/core/app/zCProgress.h"
#include "framework/core/app/zCCmdTarget.h"

class ProgressStartListener : public zCCmdTarget {
public:
    int32_t OnCommand(uint32_t id, intptr_t p1, intptr_t) override {
        const auto* work = reinterpret_cast<const zCProgress*>(p1);
        if (id == kProgressStart && work) {
            styles.push_back(work->style);
            titles.push_back(work->title.ToUTF8());
        }
        return 0;
    }
    std::vector<int32_t> styles;
    std::vector<std::string> titles;
};
