#pragma once

#include <QString>

// Process-wide state of one qvr run, read by many windows. Set by start-up, sign-in and
// the commands that change the open account group.
namespace qvr {

// The latest start-up step, or the latest table opening of a window that reports through
// it, failed. While set, the main window closes at its show and its exit saves nothing.
extern bool OpenFailed;
// Set while the inactivity lock or the end of the program closes every window: every
// closing TQVRDialog then answers Cancel.
extern bool ClosingDown;
// The open account group: its name (up to 50 characters) and its ACTGRPORD.
extern QString CurrentGroupName;
extern double CurrentGroupNo;

// Back to the state of a fresh process (tests run several starts in one process).
void ResetProcessState();

} // namespace qvr
