#pragma once

#include <QString>

// The copy of qvr running on this desktop, as the updater sees it: qvr listens on a local
// socket named after the user and the display (one copy per desktop), and answers "close"
// on it by closing its main window.

namespace qvr {

QString LocalQvrSocketName();
// True when a qvr of this desktop answers on its socket.
bool LocalQvrRunning(const QString& name = LocalQvrSocketName());
// Asks it to close; false when none answers.
bool AskLocalQvrToClose(const QString& name = LocalQvrSocketName());
// Starts qvr of the program folder on the data folder; false when it is missing.
bool StartQvr(const QString& programFolder, const QString& dataFolder);

} // namespace qvr
