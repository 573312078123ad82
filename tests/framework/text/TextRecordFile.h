#pragma once
// The shipped fonts, a widget record read from a file and the messages its reading
// reported (the text of each alert after its title line).

#include <memory>
#include <string>
#include <vector>

#include "framework/host/fake/FakeAlert.h"
#include "tests/framework/text/ShippedFonts.h"
#include "tests/support/WidgetRecords.h"
#include "tests/support/BytesFile.h"

struct TextRecordFile : ShippedFonts {
    template <class W>
    zResult Load(W& widget, const char* tag, const widget_test::Chunks& chunks) {
        alerts.shown.clear();
        file = std::make_unique<BytesFile>(widget_test::WidgetRecord(tag, 1, u"T", chunks).bytes());
        return widget.LoadFromRes(1, &file->file, nullptr);
    }
    std::vector<std::string> Messages() const {
        std::vector<std::string> lines;
        for (const auto& shown : alerts.shown) {
            const size_t cut = shown.text.find('\n');
            lines.push_back(cut == std::string::npos ? shown.text : shown.text.substr(cut + 1));
        }
        return lines;
    }
    host::FakeAlert alerts;
    std::unique_ptr<BytesFile> file;
};
