// The resource packer's class and chunk tables and the widget readers describe the same
// records. Every chunk the packer writes for a class loads through that class's reader
// without a report, and every tag a reader compares with is one the packer writes for
// that class. The readers' side is taken from the readers themselves: a record holding
// one chunk no reader knows walks the class's whole chain of parsers, and a tag tally
// notes each tag they compare it with.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "framework/core/base/zCValueRestore.h"
#include "framework/host/fake/FakeAlert.h"
#include "framework/text/edit/CTxEdWidget.h"
#include "framework/text/startup/CTextLayerHooks.h"
#include "framework/text/table/CMLTableWidget.h"
#include "framework/text/table/CTableWidget.h"
#include "framework/widgets/transition/CTransitionWidget.h"
#include "framework/text/widgets/CTxImWidget.h"
#include "framework/text/widgets/CTxWidget.h"
#include "framework/widgets/backdrop/CBackdrop.h"
#include "framework/widgets/coloured/CCoWidget.h"
#include "framework/widgets/factory/CWidgetConstructor.h"
#include "framework/widgets/image/CImWidget.h"
#include "framework/widgets/image/CRotaterWidget.h"
#include "framework/widgets/image/CStaticWidget.h"
#include "framework/widgets/image/CSubPixImWidget.h"
#include "framework/widgets/mask/CMaskWidget.h"
#include "framework/widgets/shape/CFrameWidget.h"
#include "framework/widgets/shape/CRoRectWidget.h"
#include "framework/widgets/shape/CShadWidget.h"
#include "framework/widgets/widget/CChunkTag.h"
#include "framework/widgets/widget/WidgetData.h"
#include "tests/framework/text/ShippedFonts.h"
#include "tests/support/BytesFile.h"
#include "tests/support/WidgetRecords.h"
#include "tools/zrf/ZrfPack.h"
#include "tools/zrf/ZrfTables.h"

namespace {

template <class W>
std::unique_ptr<CWidget> Make() {
    return std::make_unique<W>();
}

// Every widget class that reads records of its own class tag; each names its tag itself.
constexpr std::unique_ptr<CWidget> (*kReaders[])() = {
    &Make<CWidget>,       &Make<CBackdrop>,    &Make<CCoWidget>,       &Make<CImWidget>,       &Make<CMaskWidget>,
    &Make<CStaticWidget>, &Make<CRotaterWidget>, &Make<CSubPixImWidget>, &Make<CRoRectWidget>, &Make<CShadWidget>,
    &Make<CFrameWidget>,  &Make<CTxWidget>,    &Make<CTxImWidget>,     &Make<CTxEdWidget>,     &Make<CTableWidget>,
    &Make<CMLTableWidget>, &Make<CTransitionWidget>,
};

uint32_t ClassTagOf(std::unique_ptr<CWidget> (*make)()) { return make()->GetClassTag(); }

// The shipped fonts, the text classes in the factory, and the alerts the loads show.
struct Readers : ShippedFonts {
    Readers() {
        GetTextLayerHooks()->Start();
        std::ifstream in(std::string(ZORVIK_RESOURCES_DIR) + "/fonts/fonts.zrf", std::ios::binary);
        fontRecords.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        // Past the version record: 'vers', its size and the version.
        fontRecords.erase(fontRecords.begin(), fontRecords.begin() + std::min<size_t>(12, fontRecords.size()));
    }
    ~Readers() {
        app.pools[kFontPoolKind].DeleteAll();
        GetTextLayerHooks()->Stop();
    }

    // Loads the record "Probe" of the class: through the factory for the tags it makes,
    // else into a widget of the class. The records go into the system resource file,
    // where the backdrop finds its cursors, beside the shipped fonts. The alerts it
    // showed, one line each.
    std::string Load(uint32_t classTag, const std::vector<uint8_t>& bytes, bool* loaded) {
        alerts.shown.clear();
        // One buffer for every load: under the sanitizers each new buffer of the fonts' size
        // is fresh memory from the system, and copying into it cost more than the load.
        fileBytes.assign(bytes.begin(), bytes.end());
        fileBytes.resize(bytes.size() + fontRecords.size());
        std::memcpy(fileBytes.data() + bytes.size(), fontRecords.data(), fontRecords.size());
        BytesFile file(fileBytes);
        zCValueRestore<zCStream*> system(&app.systemStream, &file.file);
        const zCString name(u"Probe");
        if (CWidgetConstructor::CanCreate(classTag)) {
            std::unique_ptr<CWidget> widget(CWidgetConstructor().CreateFromResByName(name, classTag, nullptr, &file.file));
            *loaded = widget != nullptr;
        } else {
            *loaded = false;
            for (auto make : kReaders) {
                std::unique_ptr<CWidget> widget = make();
                if (widget->GetClassTag() == classTag)
                    *loaded = widget->LoadFromResByName(name, &file.file, nullptr) == kSuccess;
            }
        }
        std::string shown;
        for (const auto& alert : alerts.shown) shown += alert.text + " | ";
        return shown;
    }

    host::FakeAlert alerts;
    std::vector<uint8_t> fontRecords;
    std::vector<uint8_t> fileBytes;
};

// A value of the chunk's payload that every reader takes: texts name no record, effects
// sit in place 1 with two gradient points.
std::string SampleValue(const zrf::ChunkSpec& chunk) {
    switch (chunk.payload) {
        case zrf::Payload::Flag:
        case zrf::Payload::Integer:
        case zrf::Payload::Float: return " 1";
        case zrf::Payload::Ignored: return " 0";
        case zrf::Payload::Text: return " \"\"";
        case zrf::Payload::UserValue: return " \"0|int|1\"";
        case zrf::Payload::Cursor: return " \"Probe cursor|1,2\"";
        case zrf::Payload::Hierarchy: return "";
        case zrf::Payload::Effect: {
            std::string items;
            for (const char* item = chunk.items; *item; ++item)
                items += *item == 'n' ? " 2 -16777216 0 -1 1" : " 1";
            return items;
        }
    }
    return "";
}

TEST(WidgetRecordAgreement, EveryChunkThePackerWritesLoadsWithoutAReport) {
    Readers readers;
    for (uint32_t classTag : zrf::WidgetClasses()) {
        for (const zrf::ChunkSpec* chunk : zrf::ChunksOf(classTag)) {
            const std::string where = "class '" + zrf::TagText(classTag) + "' chunk '" + chunk->tag + "'";
            const std::string script = "version 3\nrecord " + zrf::TagText(classTag) + " 1 \"Probe\"\n  " +
                                       chunk->tag + SampleValue(*chunk) +
                                       "\nend\nrecord wdgt 2 \"Probe cursor\"\n  vsbl 1\nend\n";
            const zrf::PackOutput packed = zrf::Pack(script, "probe.zrs", "");
            ASSERT_TRUE(packed.errors.empty()) << where << ": " << packed.errors[0];
            bool loaded = false;
            EXPECT_EQ(readers.Load(classTag, packed.bytes, &loaded), "") << where;
            EXPECT_TRUE(loaded) << where;
        }
    }
}

TEST(WidgetRecordAgreement, EveryTagAReaderComparesWithIsOneThePackerWrites) {
    Readers readers;
    for (auto make : kReaders) {
        const uint32_t classTag = ClassTagOf(make);
        const std::string name = zrf::TagText(classTag);
        ASSERT_TRUE(zrf::IsWidgetClass(classTag)) << "the packer writes no '" << name << "' record";
        const RecordBytes record =
            widget_test::WidgetRecord(name.c_str(), 1, u"Probe", widget_test::Chunks().Int("~~~~", 0));
        std::set<uint32_t> compared;
        bool loaded = true;
        {
            CChunkTagTally tally;
            readers.Load(classTag, record.bytes(), &loaded);
            compared.insert(tally.compared.begin(), tally.compared.end());
        }
        EXPECT_FALSE(loaded) << name << ": the unknown chunk fails the load";
        EXPECT_EQ(compared.count(WidgetTag("actv")), 1u) << name << ": the tally hears the base widget's parser";
        for (uint32_t tag : compared)
            EXPECT_NE(zrf::FindChunk(classTag, tag), nullptr)
                << "'" << name << "' reads '" << zrf::TagText(tag) << "', which the packer does not write for it";
    }
}

TEST(WidgetRecordAgreement, ThePackerAndTheFactoryMakeTheSameClasses) {
    Readers readers;
    for (uint32_t classTag : zrf::WidgetClasses())
        EXPECT_EQ(zrf::FactoryMakes(classTag), CWidgetConstructor::CanCreate(classTag) == 1) << zrf::TagText(classTag);
}

}  // namespace
