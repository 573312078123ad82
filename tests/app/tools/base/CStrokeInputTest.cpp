// The canvas's side of a stroke around the tool: the stroke-active flag and one undo
// step from the press to the release, closed again on every way out. The cells a
// stroke leaves are the harness tests' business.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/tools/base/CStrokeInput.h"
#include "tests/app/tools/ToolFixtures.h"
#include "tests/support/PaintHarness.h"

namespace {

using paintharness::PaintHarness;

constexpr zResult kToolFailure = kInvalidFile;

// A tool that fails at one of its stroke calls and notes what the canvas showed at each.
class FailingTool : public tooltest::TestTool {
public:
    FailingTool(PaintHarness& h, std::string failAt) : h_(h), failAt_(std::move(failAt)) {}

    zResult BeginStroke(CStrokeCanvas* canvas, CPaintTarget* target, CStrokeSample& sample) override {
        return Call("begin", [&] { return TestTool::BeginStroke(canvas, target, sample); });
    }
    zResult ContinueStroke(CStrokeCanvas* canvas, CPaintTarget* target, CStrokeSample& sample,
                           int32_t throttle) override {
        return Call("continue", [&] { return TestTool::ContinueStroke(canvas, target, sample, throttle); });
    }
    zResult EndStroke(CStrokeCanvas* canvas, CPaintTarget* target, CStrokeSample& sample) override {
        return Call("end", [&] { return TestTool::EndStroke(canvas, target, sample); });
    }

    std::string calls;         // "begin continue ..." as called
    bool alwaysInside = true;  // every call saw the stroke flag set and the undo step open

private:
    template <typename F>
    zResult Call(const char* name, F call) {
        calls += calls.empty() ? name : std::string(" ") + name;
        alwaysInside = alwaysInside && h_.canvas.strokeActive == 1 && h_.undo.open == 1;
        return failAt_ == name ? kToolFailure : call();
    }

    PaintHarness& h_;
    std::string failAt_;
};

int32_t Count(const std::vector<uint32_t>& ids, uint32_t id) {
    int32_t n = 0;
    for (uint32_t each : ids) n += each == id ? 1 : 0;
    return n;
}

TEST(CStrokeInput, TheStrokeFlagAndUndoStepLastFromThePressToTheReleaseOrTheFirstFailure) {
    struct Case {
        const char* name;
        const char* failAt;   // the tool call that fails, or ""
        bool release;         // the driver releases (else it abandons the stroke open)
        zResult result;       // of the last call the driver made
        const char* calls;    // what the tool was asked
        int32_t strokeEnded;  // messages to the backbone that a stroke ended
    } cases[] = {
        {"released", "", true, kSuccess, "begin continue continue end", 1},
        {"press fails", "begin", true, kToolFailure, "begin", 0},
        {"drag fails", "continue", true, kToolFailure, "begin continue", 0},
        {"release fails", "end", true, kToolFailure, "begin continue continue end", 0},
        {"abandoned", "", false, kSuccess, "begin continue continue", 0},
    };
    for (const Case& c : cases) {
        PaintHarness h(64, 48);
        ASSERT_EQ(h.result, kSuccess);
        FailingTool tool(h, c.failAt);
        const std::vector<CStrokeSample> samples = paintharness::Line(10, 10, 50, 30, 3, 0.5f, 0.8f);
        h.received.clear();
        zResult r = kSuccess;
        {
            CStrokeInput input(h.canvas);
            r = input.Press(&tool, samples[0]);
            for (size_t i = 1; r == kSuccess && i < samples.size(); ++i) r = input.Drag(samples[i]);
            if (r == kSuccess && c.release) r = input.Release(samples.back());
            EXPECT_EQ(input.IsOpen() != 0, !c.release && r == kSuccess) << c.name;
            if (r != kSuccess) {
                // A failed stroke is over: nothing more reaches the tool.
                EXPECT_EQ(input.Drag(samples.back()), kBadParameter) << c.name;
                EXPECT_EQ(input.Release(samples.back()), kBadParameter) << c.name;
            }
        }
        EXPECT_EQ(r, c.result) << c.name;
        EXPECT_EQ(tool.calls, c.calls) << c.name;
        EXPECT_TRUE(tool.alwaysInside) << c.name;
        EXPECT_EQ(h.canvas.strokeActive, 0) << c.name;
        EXPECT_EQ(h.undo.open, 0) << c.name;
        EXPECT_EQ(Count(h.received, kMsgStrokeEnded.id), c.strokeEnded) << c.name;
    }
}

TEST(CStrokeInput, APressWithoutAToolOrDuringAStrokeBeginsNothing) {
    PaintHarness h(64, 48);
    FailingTool tool(h, "");
    const CStrokeSample sample(20, 20, 0.5f, 0.9f, 0.1f, 1);
    CStrokeInput input(h.canvas);
    EXPECT_EQ(input.Press(nullptr, sample), kBadParameter);
    EXPECT_EQ(h.canvas.strokeActive, 0);
    ASSERT_EQ(input.Press(&tool, sample), kSuccess);
    EXPECT_EQ(input.Press(&tool, sample), kBadParameter);
    EXPECT_EQ(tool.calls, "begin");
    EXPECT_EQ(input.Release(sample), kSuccess);
}

}  // namespace
