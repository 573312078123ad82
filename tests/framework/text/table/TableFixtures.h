#pragma once
// Tables for the table tests: sized, with the shipped fonts, an application shell, a
// listener that records the table events and a table that records what it marks dirty.

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "framework/imaging/image/CImNav.h"
#include "framework/imaging/image/CImage.h"
#include "framework/text/table/CMLTableWidget.h"
#include "framework/text/table/CTableWidget.h"
#include "tests/framework/text/ShippedFonts.h"
#include "tests/support/FakeWidgetShell.h"

namespace table_test {

// One table event as the listener saw it; for the click events the cell address.
struct Event {
    uint32_t id;
    intptr_t param;
    zCPoint cell;
    bool message;
};

class RecordingListener : public zCCmdTarget {
public:
    int32_t OnCommand(uint32_t id, intptr_t p1, intptr_t p2) override { return Take(id, p1, p2, false); }
    int32_t HandleMessage(uint32_t id, zCCmdTarget* sender, int64_t param, int32_t) override {
        return Take(id, reinterpret_cast<intptr_t>(sender), intptr_t(param), true);
    }
    // The ids in order, as short names: "1 3 6 5 7".
    std::string Ids() const {
        std::string out;
        for (const Event& e : events) out += (out.empty() ? "" : " ") + std::to_string(e.id & 0xF);
        return out;
    }
    std::vector<Event> events;
    const void* sender = nullptr;
    std::map<uint32_t, int32_t> answers;

private:
    int32_t Take(uint32_t id, intptr_t from, intptr_t param, bool message) {
        sender = reinterpret_cast<const void*>(from);
        Event e{id, param, zCPoint(), message};
        if (id == kCmdTable0006 || id == kCmdTable0007) e.cell = *reinterpret_cast<const zCPoint*>(param);
        events.push_back(e);
        auto answer = answers.find(id);
        return answer == answers.end() ? 0 : answer->second;
    }
};

// Records the rectangles the table marks dirty and how often it presents.
template <class Base>
class Recording : public Base {
public:
    zResult InvalidateRectInBounds(const zCRect& r, int32_t redraw) override {
        if (!r.IsEmpty()) dirty.push_back(r);
        if (redraw) ++presents;
        return kSuccess;
    }
    zResult InvalidateBounds(int32_t redraw) override { return InvalidateRectInBounds(this->LocalBounds(), redraw); }
    zResult Present() override {
        ++presents;
        return kSuccess;
    }
    std::vector<zCRect> dirty;
    int presents = 0;
};

inline std::string RectText(const zCRect& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
}

inline std::string RectsText(const std::vector<zCRect>& rects) {
    std::string out;
    for (const zCRect& r : rects) out += (out.empty() ? "" : " ") + RectText(r);
    return out;
}

inline CPixel PixelAt(CImage& image, int32_t x, int32_t y) {
    CImNav nav(&image, nullptr);
    return nav.At(x, y);
}

// Fonts, shell and listener; tables made here are sized and listened to.
class TableTest : public ::testing::Test {
protected:
    // The application builds the coverage tables at start-up; without them text has no ink.
    TableTest() { BuildTextGammaTables(1.3f); }
    template <class T>
    void Prepare(T& table, int32_t width, int32_t height, int32_t rows) {
        ASSERT_EQ(table.SetSize(width, height, 0), kSuccess);
        for (int32_t i = 0; i < rows; ++i) ASSERT_EQ(table.AppendRow(0), kSuccess);
        table.listener = &listener;
    }
    // A plain table whose cells draw no shadow (so cell pixels are the content alone).
    template <class T>
    void NoShadows(T& table) {
        ASSERT_EQ(table.SetImageShadow(0), kSuccess);
        ASSERT_EQ(table.SetTextShadow(0), kSuccess);
    }

    ShippedFonts fonts;
    FakeWidgetShell shell;
    RecordingListener listener;
};

}  // namespace table_test
