#pragma once
// The reports the widget readers made, as the fake alert recorded them.

#include <string>
#include <vector>

#include "framework/host/fake/FakeAlert.h"

namespace widget_test {

// The caller's line (after the first line) of every alert, in order.
inline std::vector<std::string> ReportedMessages(const host::FakeAlert& alerts) {
    std::vector<std::string> lines;
    for (const auto& shown : alerts.shown) {
        const size_t cut = shown.text.find('\n');
        lines.push_back(cut == std::string::npos ? "" : shown.text.substr(cut + 1));
    }
    return lines;
}

}  // namespace widget_test
