#pragma once
// The program's outer frame: main's steps, the start of the application at the event
// loop's first pass (with the first document named on the command line, if any), the
// 10 ms heartbeat tick and quit requests.

#include <cstdint>

#include "framework/core/base/zResult.h"
#include "framework/core/text/zCString.h"

class CAppMac;

// Routed when a document is handed to the running application: p1 the application,
// p2 the path (zCString*, alive for the call).
constexpr uint32_t kCmdOpenDocuments = 0xF1000304;

// A write past the process's file size limit fails (EFBIG) and is told as any failed
// write, instead of the signal that limit raises ending the program. RunApplicationMain
// sets it first.
void IgnoreFileSizeSignal();

// Starts the window system and runs the event loop around the application object.
// 0 after a normal end; -1 when the window system or the application object is
// missing; 1 when the application could not start (reported), since a process without
// a main window leaves the user nothing to quit from.
int RunApplicationMain(int argc, char** argv);

// Loads the resources, makes the pen input state and the main window (start state 1,
// then 2), then lets the windows take dropped files. Every failure is reported; a failed main window is closed and the answer is
// OnStartFailed's.
zResult StartApplication(CAppMac* app, const zCString& path);
// The loop's first pass without documents.
void HandleOpenApplication(CAppMac* app);
// Documents named to the program: the first only. Before the start it starts the
// application with it, there or not; afterwards it routes kCmdOpenDocuments with it
// when it exists.
void HandleOpenDocuments(CAppMac* app, const zCString* paths, int32_t count);
// One heartbeat, unless one is running already.
void HeartbeatTimerProc(CAppMac* app);
// The desktop's or a signal's quit: OnQuit, then Quit.
void HandleQuitRequest(CAppMac* app);
