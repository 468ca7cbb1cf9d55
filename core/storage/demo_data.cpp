/*
 * Fills a new data folder with the sample table files and moves their dates to suit the given day.
 * InstallDemoData works in two passes: the first checks the sources and targets and writes
 * nothing, the second copies each file under a temporary name, has shiftDates update it there and
 * renames it into place. A failure in the second pass also removes the files already placed.
 */
#include "core/storage/demo_data.h"

#include "core/helpers/file_helpers.h"
#include "core/storage/catalogue.h"
#include "core/storage/connection.h"
#include "core/storage/sqlite_db.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace qvr {

QDate DemoAnchorDate()
{
    return QDate(2026, 3, 2);
}

namespace {

struct DemoFile {
    QString source;
    QString target;
    const TableDef* def;
};

// Dates are stored as ISO text, so SQLite's own date() moves them; an empty date stays empty.
bool shiftDates(const QString& path, const TableDef& def, qint64 days, QString* errorText)
{
    QByteArray sets;
    // Ten days give '+10 days' and minus three give '-3 days': number() writes the minus sign
    // itself, so only the plus is added.
    const QByteArray modifier = (days >= 0 ? "'+" : "'") + QByteArray::number(days) + " days'";
    for (const FieldDef& f : def.fields) {
        if (f.type != FieldType::Date)
            continue;
        const QByteArray name = quoteIdentifier(f.name);
        sets += (sets.isEmpty() ? "" : ", ") + name + " = CASE WHEN " + name + " <> '' THEN date(" + name + ", " +
                modifier + ") ELSE " + name + " END";
    }
    // With no date field, or nothing to shift, the file is not even opened.
    if (sets.isEmpty() || days == 0)
        return true;
    auto db = SqliteDb::open(path, SqliteDb::Mode::Shared, errorText);
    return db && db->exec("UPDATE " + quoteIdentifier(def.name) + " SET " + sets, errorText);
}

} // namespace

bool InstallDemoData(const QString& dataFolder, const QString& startFilesFolder, const QDate& today, QString* errorText)
{
    const QString demo = withTrailingSlash(startFilesFolder) + QString::fromLatin1(kDemoFolder);
    const QFileInfoList files = QDir(demo).entryInfoList({QStringLiteral("*.adt")}, QDir::Files, QDir::Name);
    std::vector<DemoFile> plan;
    for (const QFileInfo& fi : files) {
        const TableDef* def = findTableDef(fi.completeBaseName());
        // A table with an empty file name in the catalogue has no fixed place in the data folder,
        // so it is refused like an unknown one.
        if (!def || !*def->fileName) {
            *errorText = QStringLiteral("%1 is not a table of Quorvane.").arg(QDir::toNativeSeparators(fi.filePath()));
            return false;
        }
        const QString target =
            Connection::resolveCaseless(withTrailingSlash(dataFolder), QString::fromLatin1(def->fileName));
        if (QFileInfo::exists(target)) {
            *errorText = QStringLiteral("The sample accounts go into a new data folder only; %1 already exists.")
                             .arg(QDir::toNativeSeparators(target));
            return false;
        }
        plan.push_back({fi.filePath(), target, def});
    }
    // Negative when today lies before the anchor day, and 0 when today is an invalid date, which
    // leaves the dates as built.
    const qint64 days = DemoAnchorDate().daysTo(today);
    std::vector<QString> placed;
    for (const DemoFile& f : plan) {
        // Moved into place only when whole, so that a failure leaves no half-dated table
        // for the normal start to take as the real one.
        const QString partial = f.target + QStringLiteral(".demo");
        QFile::remove(partial);
        QString detail;
        // The chain stops at the first step that fails. QFile::rename does not overwrite, so a
        // target that appeared after the first pass counts as a failure too.
        if (!CopyFileTo(f.source, partial, &detail) || !shiftDates(partial, *f.def, days, &detail) ||
            !QFile::rename(partial, f.target)) {
            QFile::remove(partial);
            // All or none: a folder with notes but no accounts would only puzzle.
            for (const QString& done : placed)
                QFile::remove(done);
            *errorText =
                QStringLiteral("The sample accounts cannot be written to %1.").arg(QDir::toNativeSeparators(f.target));
            return false;
        }
        placed.push_back(f.target);
    }
    return true;
}

} // namespace qvr
