#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "framework/core/text/zCString.h"

// Appending short pieces: zCString grows in 16-unit steps, std::u16string doubles.
static void BM_zCStringAppend(benchmark::State& state) {
    for (auto _ : state) {
        zCString s;
        for (int i = 0; i < 256; ++i) (void)s.Append(u"piece");  // timed call: its result is the tests' concern
        benchmark::DoNotOptimize(s.Data());
    }
}
BENCHMARK(BM_zCStringAppend);

static void BM_U16StringAppend(benchmark::State& state) {
    for (auto _ : state) {
        std::u16string s;
        for (int i = 0; i < 256; ++i) s += u"piece";
        benchmark::DoNotOptimize(s.data());
    }
}
BENCHMARK(BM_U16StringAppend);

// Mac OS Roman out of a 1000-unit text, beside a plain copy of the same units.
static void BM_ToSystemCString(benchmark::State& state) {
    std::u16string text(1000, u'a');
    for (size_t i = 0; i < text.size(); i += 10) text[i] = u'\u00E9';
    zCString s(text.c_str());
    for (auto _ : state) benchmark::DoNotOptimize(s.ToSystemCString());
}
BENCHMARK(BM_ToSystemCString);

static void BM_CopyUnits(benchmark::State& state) {
    std::u16string text(1000, u'a');
    char16_t out[1001];
    for (auto _ : state) {
        std::memcpy(out, text.data(), text.size() * sizeof(char16_t));
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_CopyUnits);
