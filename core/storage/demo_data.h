#pragma once

#include <QDate>
#include <QString>

// The practice accounts a user's new data folder starts with. They are made at build time
// by running the real import and letter code (startfiles/demo) and kept as table files in
// StartFiles/Demo/, apart from the templates, so that a folder made for a test or by an
// unattended job starts empty.
namespace qvr {

// The day the demo rows are made as of. A fixed day keeps the build's files the same from
// one build to the next; installing moves every date by the days since then, so that the
// ages, follow-ups and letter dates look as fresh on the day a folder is made as on this.
QDate DemoAnchorDate();

// "Demo/" inside StartFiles/.
inline constexpr const char* kDemoFolder = "Demo";

// Copies every table file of `startFilesFolder`/Demo/ into `dataFolder` under its
// catalogue name, with every date field moved forward by DemoAnchorDate().daysTo(today).
// Refuses (false with a message) when the data folder already holds any of those files:
// demo rows belong in a new folder only. True, doing nothing, when the program has no demo.
bool InstallDemoData(const QString& dataFolder, const QString& startFilesFolder, const QDate& today,
                     QString* errorText);

} // namespace qvr
