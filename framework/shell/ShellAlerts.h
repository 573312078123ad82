#pragma once
// The plain alert and the error alert, and the guard that keeps the current window
// across work that may change it.

#include "framework/core/base/zResult.h"
#include "framework/core/text/zCString.h"

class CWindowBase;

// Shows the message with the explanation below it and waits until it is dismissed;
// sets up no guard (its callers do). Always 0. A plain alert is a notice and carries
// no sign; an error alert tells a failure and carries the warning sign.
zResult ShowPlainAlert(const zCString& explanation, const zCString& message);
zResult ShowErrorAlert(const zCString& explanation, const zCString& message);

// Saves the current window and makes it current again at its end while that window
// still exists.
class CPortSaver {
public:
    CPortSaver();
    ~CPortSaver();
    CPortSaver(const CPortSaver&) = delete;
    CPortSaver& operator=(const CPortSaver&) = delete;

private:
    CWindowBase* saved_;
};
