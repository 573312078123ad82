#pragma once
// What the program has just done, for the end-to-end tests to wait on rather than sleep.
// Off unless the environment names a file (ZORVIK_TEST_STATE=path); then each event the
// windows handled is one line appended to it and handed to the file at once:
//
//     started          the program's first pass is done: its windows are open
//     press X Y        a button went down, at this point of the screen
//     release X Y      a button went up
//     move X Y         the pointer moved over a window
//     leave            the pointer left a window
//     key down K       a key (its host code) went down; "key up K" when it came up
//     drop             files were dropped on a window
//     quit             a request to quit (SIGTERM, the desktop's) reached the loop
//     idle             after one of the above: a few heartbeats in a row drew nothing, so
//                      what the event brought is on the screen; never while long work
//                      (a progress bar or busy ring) is under way, though the loop turns
//                      inside it and the bar may stand still for a while
//
// An event's line is written as it reaches the program, before it is answered; the
// "idle" after it says it has been. Lines come from the event loop's thread only.

#include <string>

namespace host {

// Whether lines are written; the environment is read once.
bool TestStateOn();
// Appends one line; nothing while the channel is off.
void TestStateMark(const std::string& line);
// Something was drawn on a window since the last heartbeat.
void TestStateDrew();
// At each heartbeat: "idle" when a line came since the last "idle", the last few
// heartbeats drew nothing and no long work is under way.
void TestStateHeartbeat();
// Long work begins (true) or ends (false); nested work counts.
void TestStateBusy(bool busy);

}  // namespace host
