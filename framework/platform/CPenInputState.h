#pragma once
// The pen input state: the one record through which the latest mouse or pen sample
// reaches the painting code. The window's event handling writes every sample; stroke
// loops read it back with the pressure shaped by the two pressure-curve settings.

#include <cstdint>

#include "framework/core/base/zResult.h"

class CWidget;

// One pen sample: six 32-bit words, in the order the stroke code's samples keep them.
struct CPenSample {
    float x = 0.0f;
    float y = 0.0f;
    float pressure = 0.0f;
    float altitude = 1.0f;  // 1 upright, toward 0 as the pen leans
    float azimuth = 0.0f;   // direction of the lean, in turns
    uint32_t flag = 0;      // 1 for a pen sample read back with its pressure
};

// The stored pressure of a sample that carried no pen pressure (the mouse).
constexpr float kNoPenPressure = -1000.0f;

// The pressure given to mouse input and the scale of pen pressure, 0..1 (0.5 at start).
extern float gMousePressure;
// The bias that bends the pressure curve, 0..1 (0.5 at start).
extern float gPressureCurveBias;
// 1 while the pointer near the tablet is the pen's eraser end.
extern int32_t gEraserInProximity;

// Both store the value clamped to [0, 1]; 0 when it is not above 0 (NaN included).
void SetGlobalFactorClamped01(float value);
void SetPressureCurveBias(float value);

class CPenInputState {
public:
    CPenInputState() { Reset(); }

    // Every field to its reset value (the unread third word keeps its own).
    void Reset();
    // Copies the six words of the sample into the current sample.
    void SetSample(const CPenSample& sample) {
        sample_ = sample;
        sampled_ = 1;
    }
    const CPenSample& GetSample() const { return sample_; }
    // Whether a sample was set since the reset: before, the current one stands nowhere.
    int32_t HasSample() const { return sampled_; }
    // The current sample with its pressure shaped by the curve settings: 1 for a
    // sample without pen pressure (which clears gEraserInProximity), 0 for a pen one.
    int32_t GetPressureSample(CPenSample& out) const;
    // The application's primary button without Control; 0 without an application.
    static int32_t IsLeftButtonDown();
    // Drops the mouse events waiting to be handled; 0.
    static zResult FlushMouseEvents();
    // 1 when the window system knows at least one tablet.
    static int32_t IsTabletPresent();

    // The widget whose press handler runs a drag; not owned.
    CWidget* GetHolder() const { return holder_; }
    void SetHolder(CWidget* holder) { holder_ = holder; }
    // Set by the canvas while it tracks a press.
    int32_t IsTrackingPress() const { return trackingPress_; }
    void SetTrackingPress(int32_t tracking) { trackingPress_ = tracking; }
    // 0 while a text field holds the key focus, 1 once it has lost it.
    int32_t GetKeyboardFree() const { return keyboardFree_; }
    void SetKeyboardFree(int32_t value) { keyboardFree_ = value; }

private:
    CWidget* holder_ = nullptr;
    float scale1_ = 1.0f;
    float scale2_ = 1.0f;
    CPenSample sample_;
    int32_t trackingPress_ = 0;
    int32_t word2_ = 0;
    int32_t word3_ = 0;
    int32_t keyboardFree_ = 0;
    float scale3_ = 1.0f;
    float scale4_ = 1.0f;
    int32_t sampled_ = 0;
};
