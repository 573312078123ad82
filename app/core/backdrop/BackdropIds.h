#pragma once
// The ids and codes the main backdrop works with: the widgets of the "Kelvran" tree it
// wires, the painting file type, the keys its hold loop and space handling watch, and
// the resting values of its notices' fade clocks.

#include <cstdint>

// The property the Up and Down keys step.
constexpr uint32_t kKeyStepPropertyId = 0xB2D05E9A;
// The framework key codes of the hold keys.
constexpr int32_t kHoldKeyH = 72;
constexpr int32_t kHoldKeyV = 86;
// How long the hold loop waits for the next event at most.
constexpr int32_t kHoldWaitMs = 15;
// The framework's key code of the space bar.
constexpr int32_t kSpaceKeyCode = 143;

// Widget ids of the "Kelvran" tree the backdrop wires.
constexpr uint32_t kHiddenPanesNoticeId = 3;
constexpr uint32_t kCanvasViewId = 5;
constexpr uint32_t kNoticeOverlayId = 11;
constexpr uint32_t kResizeGripId = 54100;
constexpr uint32_t kReferencePanesId = 100904;
// The software cursors' image widgets.
constexpr uint32_t kFirstCursorId = 30;
constexpr uint32_t kLastCursorId = 42;

// The painting file type's id and type code.
constexpr int32_t kPaintingFileTypeId = 23;
constexpr uint32_t kPaintingTypeCode = 0x5047504A;  // 'PGPJ'

// Resting values of the notices' fade clocks.
constexpr float kHiddenPanesNoticeFade = 2255.0f;
constexpr float kNoticeOverlayFade = 1755.0f;

// The tool selected when the preferences name none.
constexpr int32_t kDefaultToolId = 4900;
