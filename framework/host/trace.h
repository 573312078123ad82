#pragma once
// A timeline of the pen's way from the window system to the pixels on the screen, for
// finding where the time between the two goes. Off unless the environment names a file
// (ZORVIK_PEN_TRACE=path); then every mark is one line appended to it:
//
//     microseconds stage frame left top right bottom
//
// The time is the system's monotonic clock, which other processes (a probe driving the
// pointer, the window server) read too, so their times lie beside these. The frame is
// 'w' for window-content pixels and 'c' for canvas cells; a point is a rectangle whose
// corners coincide. Marks come from the event loop's thread only.

namespace host {

// Whether marks are written; the environment is read once.
bool PenTraceOn();
// Writes one mark; nothing while the trace is off.
void PenTraceMark(const char* stage, char frame, double left, double top, double right, double bottom);
// Hands what is written so far to the file.
void PenTraceFlush();

}  // namespace host
