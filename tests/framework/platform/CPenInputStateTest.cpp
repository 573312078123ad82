/*
 * Checks how pen and mouse samples turn into pressures, what a reset leaves behind, that the
 * application keeps a single pen state, and how tablets are counted. A sample goes in through
 * SetSample and comes out of GetPressureSample, shaped by the globals gMousePressure and
 * gPressureCurveBias; reading a mouse sample also leaves gEraserInProximity at 0. These globals
 * outlive a test, so the tests that change them share a fixture that puts them back. The counting
 * tests fill a FakeTablet and query it with a reference of four words.
 */
#include "framework/platform/CPenInputState.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "framework/host/fake/FakeTablet.h"
#include "framework/platform/CAppBase.h"
#include "framework/platform/TabletQuery.h"

// Puts both pressure settings back as the program starts them.
class PenPressureTest : public ::testing::Test {
protected:
    // GoogleTest calls this even after a fatal assertion has ended the test, so changed settings
    // cannot reach the next one.
    void TearDown() override {
        gMousePressure = 0.5f;
        gPressureCurveBias = 0.5f;
        gEraserInProximity = 0;
    }
};

// A mouse has no pressure of its own and takes gMousePressure, while for a pen that setting raises
// or lowers the pen's own value. At 0.5 it leaves a pen's 0.8 as it is. A bias of 0.5 changes
// nothing either; at 0.25 it bends the mouse's 0.5 down to 0.25.
TEST_F(PenPressureTest, ShapesThePressureByTheMousePressureAndTheBias) {
    struct Case {
        const char* name;
        float stored;  // kNoPenPressure for the mouse
        float mouse;
        float bias;
        float pressure;
        uint32_t flag;
        int32_t result;
    } cases[] = {
        {"mouse, both at 0.5", kNoPenPressure, 0.5f, 0.5f, 0.5f, 0, 1},
        {"mouse at 0.8, bias 0.5", kNoPenPressure, 0.8f, 0.5f, 0.8f, 0, 1},
        {"mouse bent by the bias", kNoPenPressure, 0.5f, 0.25f, 0.25f, 0, 1},
        {"pen 0.8, mouse 0.5", 0.8f, 0.5f, 0.5f, 0.8f, 1, 0},
        {"pen 0.8, mouse 1.0: cut to 1", 0.8f, 1.0f, 0.5f, 1.0f, 1, 0},
        {"pen 0.8, mouse 0.0", 0.8f, 0.0f, 0.5f, 0.2f, 1, 0},
        {"pen 0.5, mouse 0.75", 0.5f, 0.75f, 0.5f, 0.75f, 1, 0},
        {"mouse 1.0 with bias 0 is full pressure", kNoPenPressure, 1.0f, 0.0f, 1.0f, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gMousePressure = c.mouse;
        gPressureCurveBias = c.bias;
        CPenInputState state;
        // The flag goes in as 0 in every row, so the 1 expected for a pen must be set by
        // GetPressureSample.
        state.SetSample(CPenSample{3.0f, 4.0f, c.stored, 0.75f, 0.25f, 0});
        CPenSample out;
        EXPECT_EQ(state.GetPressureSample(out), c.result);
        // The pressure is computed in floating point and gets a tolerance; position and angles are
        // passed through and must match exactly.
        EXPECT_NEAR(out.pressure, c.pressure, 1e-6);
        EXPECT_EQ(out.flag, c.flag);
        EXPECT_EQ(out.x, 3.0f);
        EXPECT_EQ(out.y, 4.0f);
        EXPECT_EQ(out.altitude, 0.75f);
        EXPECT_EQ(out.azimuth, 0.25f);
    }
}

TEST_F(PenPressureTest, AMouseSampleClearsTheEraserAndAPenSampleKeepsIt) {
    CPenInputState state;
    CPenSample out;
    gEraserInProximity = 1;
    // The pen sample has to come first, while the eraser mark is still 1; after the mouse sample
    // there would be nothing left to keep.
    state.SetSample(CPenSample{0, 0, 0.5f, 1.0f, 0, 0});
    state.GetPressureSample(out);
    EXPECT_EQ(gEraserInProximity, 1);
    state.SetSample(CPenSample{0, 0, kNoPenPressure, 1.0f, 0, 0});
    state.GetPressureSample(out);
    EXPECT_EQ(gEraserInProximity, 0);
}

TEST_F(PenPressureTest, SettersClampToZeroAndOne) {
    struct Case {
        const char* name;
        float value;
        float stored;
    } cases[] = {
        {"inside", 0.3f, 0.3f},
        {"above one", 1.7f, 1.0f},
        {"zero", 0.0f, 0.0f},
        {"negative", -0.2f, 0.0f},
        {"not a number", std::numeric_limits<float>::quiet_NaN(), 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetGlobalFactorClamped01(c.value);
        SetPressureCurveBias(c.value);
        EXPECT_EQ(gMousePressure, c.stored);
        EXPECT_EQ(gPressureCurveBias, c.stored);
    }
}

// The sample and both switches first get values other than those expected after the reset, so no
// check can pass on what was there before. Altitude goes back to 1, not to 0.
TEST(CPenInputState, ResetLeavesAMouseSampleWithNothingHeld) {
    CPenInputState state;
    state.SetSample(CPenSample{1, 2, 0.3f, 0.2f, 0.1f, 1});
    state.SetTrackingPress(1);
    state.SetKeyboardFree(1);
    state.Reset();
    const CPenSample& s = state.GetSample();
    EXPECT_EQ(s.pressure, kNoPenPressure);
    EXPECT_EQ(s.altitude, 1.0f);
    EXPECT_EQ(s.x, 0.0f);
    EXPECT_EQ(s.flag, 0u);
    EXPECT_EQ(state.IsTrackingPress(), 0);
    EXPECT_EQ(state.GetKeyboardFree(), 0);
    EXPECT_EQ(state.GetHolder(), nullptr);
}

TEST(CPenInputState, TheApplicationMakesOneAndKeepsIt) {
    CAppBase app;
    EXPECT_EQ(app.GetPenInputState(), nullptr);
    ASSERT_EQ(app.CreatePenInputState(), kSuccess);
    CPenInputState* first = app.GetPenInputState();
    ASSERT_NE(first, nullptr);
    // Marks the first object: a replacement that happened to land at the same address would pass
    // the pointer check but have lost this mark.
    first->SetKeyboardFree(1);
    EXPECT_EQ(app.CreatePenInputState(), kSuccess);
    EXPECT_EQ(app.GetPenInputState(), first);
    EXPECT_EQ(first->GetKeyboardFree(), 1);
}

// The words of a reference are the class, the tablet, the tool and the transducer, with indexes
// counted from 1. So {button, 1, 2, 1} means the second tool of Pad A, the eraser, which has 0
// buttons.
TEST(TabletQuery, CountsDriversTabletsToolKindsAndButtons) {
    host::FakeTablet fake;
    fake.tablets = {
        {"Pad A", {{host::TabletToolKind::Pen, 2}, {host::TabletToolKind::Eraser, 0}}},
        {"Pad B", {{host::TabletToolKind::Puck, 5}}},
    };
    struct Case {
        const char* name;
        uint32_t reference[4];
        zResult result;
        uint32_t count;
    } cases[] = {
        {"drivers", {kDriverClassDriver, 0, 0, 0}, kSuccess, 1},
        {"tablets, the index words ignored", {kDriverClassTablet, 99, 98, 97}, kSuccess, 2},
        {"tool kinds of the first tablet", {kDriverClassCapability, 1, 0, 0}, kSuccess, 2},
        {"tool kinds of the second", {kDriverClassCapability, 2, 0, 0}, kSuccess, 1},
        {"buttons of the pen", {kDriverClassButton, 1, 1, 1}, kSuccess, 2},
        {"buttons of the eraser", {kDriverClassButton, 1, 2, 1}, kSuccess, 0},
        {"buttons of the puck", {kDriverClassButton, 2, 1, 1}, kSuccess, 5},
        {"a tablet index past the list", {kDriverClassCapability, 3, 0, 0}, kResourceNotFound, 0},
        {"tablet index 0", {kDriverClassCapability, 0, 0, 0}, kResourceNotFound, 0},
        {"a tool index past the list", {kDriverClassButton, 2, 2, 1}, kResourceNotFound, 0},
        {"a second transducer", {kDriverClassButton, 1, 1, 2}, kResourceNotFound, 0},
        {"an unknown class", {0x54726E73, 1, 1, 1}, kResourceNotFound, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts at a value that no row expects, so the failing rows prove that the count is set
        // to 0 and not left alone.
        uint32_t count = 77;
        EXPECT_EQ(CountDriverElements(c.reference, &count), c.result);
        EXPECT_EQ(count, c.count);
    }
}

TEST(TabletQuery, WithoutADeviceListNothingIsCounted) {
    host::FakeTablet fake;
    fake.hasList = false;
    const uint32_t reference[4] = {kDriverClassDriver, 0, 0, 0};
    uint32_t count = 77;
    EXPECT_NE(CountDriverElements(reference, &count), kSuccess);
    EXPECT_EQ(count, 0u);
    // Here the failed query simply reads as no tablet; the caller gets no error.
    EXPECT_EQ(CPenInputState::IsTabletPresent(), 0);
}

TEST(TabletQuery, ANullCountIsABadParameter) {
    host::FakeTablet fake;
    const uint32_t reference[4] = {kDriverClassTablet, 0, 0, 0};
    EXPECT_EQ(CountDriverElements(reference, nullptr), kBadParameter);
}

TEST(TabletQuery, ATabletIsPresentWhenOneIsListed) {
    host::FakeTablet fake;
    EXPECT_EQ(CPenInputState::IsTabletPresent(), 0);
    fake.tablets = {{"Pad", {{host::TabletToolKind::Pen, 2}}}};
    // Nothing was called between the change of the list and this query, so the answer is not one
    // remembered from the query before.
    EXPECT_EQ(CPenInputState::IsTabletPresent(), 1);
}
