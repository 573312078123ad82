// Tables: a 562 x 150 table of 200 rows in three text columns, drawn whole, and
// scrolled by a row and by a page (each scroll followed by drawing the view), beside a
// memcpy of the view's bytes in the same iteration; the counter is the ratio.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "bench/BenchRequire.h"
#include "bench/Beside.h"
#include "framework/imaging/image/CImage.h"
#include "framework/text/table/CTableWidget.h"
#include "tests/framework/text/ShippedFonts.h"

namespace {

constexpr int32_t kWidth = 562, kHeight = 150, kRows = 200;

struct Setup {
    Setup() {
        BuildTextGammaTables(1.3f);
        Require(table.SetSize(kWidth, kHeight, 0));
        Require(table.AddColumn(200, 1, 0));
        Require(table.SetColumnWidth(0, 180, 0));
        Require(table.AddColumn(182, 1, 0));
        Require(table.SetColumnJustification(2, 1, 0));
        for (int32_t row = 0; row < kRows; ++row) {
            Require(table.AppendRow(0));
            const std::u16string n(1, char16_t(u'0' + row % 10));
            Require(table.SetCellText(row, 0, zCString((u"Widget " + n).c_str()), 0));
            Require(table.SetCellText(row, 1, zCString((u"Brush layer " + n + u" of the pane").c_str()), 0));
            Require(table.SetCellText(row, 2, zCString((u"12" + n + u".5 px").c_str()), 0));
        }
    }
    ShippedFonts shipped;
    CTableWidget table;
    CImage target{kWidth, kHeight};
};

// Runs the step, then a memcpy of the view's bytes, once per iteration.
void Run(benchmark::State& state, const std::function<void(Setup&, int64_t)>& step) {
    Setup s;
    const size_t bytes = size_t(kWidth) * kHeight * 4;
    Beside beside(state);
    int64_t i = 0;
    for (auto _ : state) {
        beside.Ours([&] { step(s, i++); });
        beside.Memcpy("vs_memcpy", bytes);
    }
    beside.Report();
}

void DrawView(Setup& s) {
    Require(s.table.Draw(s.table.LocalBounds(), &s.target, 255));
    benchmark::DoNotOptimize(s.target.pixels);
}

void BM_TableDraw(benchmark::State& state) {
    Run(state, [](Setup& s, int64_t) { DrawView(s); });
}
BENCHMARK(BM_TableDraw)->UseManualTime()->Unit(benchmark::kMicrosecond);

// Down by a row on even iterations, back up on odd ones, so the offset stays near the top.
void BM_TableScrollRow(benchmark::State& state) {
    Run(state, [](Setup& s, int64_t i) {
        if (i % 2 == 0)
            Require(s.table.ScrollDownRow(0));
        else
            Require(s.table.ScrollUpRow(0));
        DrawView(s);
    });
}
BENCHMARK(BM_TableScrollRow)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_TableScrollPage(benchmark::State& state) {
    Run(state, [](Setup& s, int64_t i) {
        if (i % 2 == 0)
            Require(s.table.ScrollDownPage(0));
        else
            Require(s.table.ScrollUpPage(0));
        DrawView(s);
    });
}
BENCHMARK(BM_TableScrollPage)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
