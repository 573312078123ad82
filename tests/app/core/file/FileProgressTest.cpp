// The file progress bar: a picture's work moves it through its chunk's share, and what
// it holds goes out once the progress object lets values out, whatever comes after.

#include <gtest/gtest.h>

#include "app/core/file/FileProgress.h"
#include "framework/core/app/zCProgress.h"
#include "framework/host/work_meter.h"
#include "tests/app/core/file/PaintingFileFixture.h"

namespace paintingfiletest {

// A picture decoded before the bar's start delay has passed takes it to its chunk's end;
// the file's position, lower, is reported next: the bar begins and shows the picture's
// end, never the 0 it started at nor anything lower.
TEST(FileProgress, WhatThePicturesBroughtGoesOutThoughLaterReportsLieBelow) {
    FakeAppServices app;
    StridingClock clock;
    ProgressSamples samples(app, [] { return false; });
    zCProgress progress(100, zCString(u"Opening"), 0);
    CFileProgress bar(progress);
    bar.Span(0.1, 0.7);
    host::MeterDone(10, 10);
    bar.Span(0.0, 0.0);
    for (int32_t i = 0; i < 4; ++i) bar.Report(0.2);
    ASSERT_FALSE(samples.samples.empty()) << "the bar began";
    for (const ProgressSamples::Sample& s : samples.samples)
        EXPECT_NEAR(static_cast<double>(s.value) / ProgressSamples::kFull, 0.7, 1e-6) << samples.Text();
}

}  // namespace paintingfiletest
