#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The update server's answer: the released version and up to four archives, one per
// category, each with its size in KB.

namespace qvr {

// A version reduced to its digits and points, read as a decimal number ("7.50" and "7.5"
// are equal; text without digits is 0).
double VersionNumber(const QString& version);
// True when the server's version is above the installed one.
bool IsNewerVersion(const QString& installed, const QString& server);

enum class UpdateTarget { ProgramFolder, DataFolder, StartFiles, ImportExport };

struct UpdateArchive {
    QString key;   // "EXE", "DATA", "STARTFILE", "IMPORT"
    QString label; // as shown, e.g. "System Data Files"
    QString name;  // the archive's name as the server gives it
    qint64 sizeKb = 0;
    UpdateTarget target = UpdateTarget::ProgramFolder;
};

struct UpdateList {
    bool hasVersion = false;
    QString version = QStringLiteral("7.000");
    QList<UpdateArchive> archives; // the categories that take part, in install order
    qint64 totalKb() const;
};

// The only archive names the updater fetches; anything else is refused.
const QStringList& AllowedArchiveNames();

// The reply text with every "CRLF;" as a line break, as it is kept in downloads.ctl.
QString UpdateListText(const QString& reply);
// Reads the [FILE LIST] section of an update list text.
UpdateList ParseUpdateList(const QString& text);
// The first archive name outside AllowedArchiveNames (compared without letter case), or empty.
QString UnlistedArchiveName(const UpdateList& list);

// "Total bytes to download:": above 10000 KB in MB with two decimals ("11.72 MB"),
// otherwise in KB with thousands separators ("9,500 KB").
QString TotalSizeText(qint64 totalKb);

} // namespace qvr
