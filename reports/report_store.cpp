#include "reports/report_store.h"

#include "core/storage/table_files.h"

#include <QDir>
#include <QFile>

namespace qvr {

namespace {

bool openReports(Connection& connection, Table& t, const char* index)
{
    t.setConnection(&connection);
    t.setIndexName(QString::fromLatin1(index));
    return OpenReports(t);
}

} // namespace

bool ListReports(Connection& connection, const QString& type, QList<ReportListEntry>* out)
{
    out->clear();
    Table t;
    if (!openReports(connection, t, "TYPENAME"))
        return false;
    t.setRange({type}, {type});
    for (bool ok = t.first(); ok; ok = t.next())
        out->append({t["RP_UNIQUE"].asInteger(), t["RP_NAME"].asString()});
    return true;
}

bool LoadReport(Connection& connection, qint64 unique, ReportDefinition* def)
{
    Table t;
    if (!openReports(connection, t, "RP_UNIQUE") || !t.findKey({unique}))
        return false;
    *def = ReadReportDefinition(t);
    return true;
}

bool DeleteMemorizedReport(Connection& connection, qint64 unique, QString* error)
{
    Table t;
    if (!openReports(connection, t, "RP_UNIQUE") || !t.findKey({unique}) || t["RP_TYPE"].asString() != u"M") {
        *error = QStringLiteral("The memorized report cannot be found.");
        return false;
    }
    if (!t.deleteRecord()) {
        *error = t.lastError();
        return false;
    }
    return true;
}

QString MemorizedNameRefusal(Connection& connection, const QString& name)
{
    if (name.trimmed().isEmpty())
        return QStringLiteral("The report name cannot be blank.  Please select another name for this report.");
    Table t;
    if (!openReports(connection, t, "RP_NAME"))
        return QStringLiteral("The report definitions (Reports.adt) cannot be opened.");
    if (t.findKey({name.trimmed()}))
        return QStringLiteral("A report named, %1 already exists.  Please select another name for this report.")
            .arg(name.trimmed());
    return {};
}

bool SaveMemorizedReport(Connection& connection, ReportDefinition* def, bool asNew, const QString& newName,
                         QString* error)
{
    ReportDefinition saved = *def;
    if (asNew) {
        *error = MemorizedNameRefusal(connection, newName);
        if (!error->isEmpty())
            return false;
        saved.name = newName.trimmed().left(100);
    }
    saved.type = QStringLiteral("M");
    Table t;
    if (!openReports(connection, t, "RP_UNIQUE")) {
        *error = QStringLiteral("The report definitions (Reports.adt) cannot be opened.");
        return false;
    }
    if (asNew) {
        if (!t.append()) {
            *error = t.lastError();
            return false;
        }
    } else if (!t.findKey({def->unique}) || !t.edit()) {
        *error = QStringLiteral("The memorized report \"%1\" is no longer on file.").arg(def->name);
        return false;
    }
    WriteReportDefinition(saved, t);
    if (!t.post()) {
        *error = t.lastError();
        t.cancel();
        return false;
    }
    saved.unique = t["RP_UNIQUE"].asInteger();
    *def = saved;
    return true;
}

bool WriteWorkingCopy(Connection& connection, const QString& userNo, const ReportDefinition& def)
{
    Table t(&connection);
    t.setIndexName(QStringLiteral("RP_UNIQUE"));
    if (!OpenUserReports(t, userNo))
        return false;
    const bool found = t.findKey({def.unique});
    if (!(found ? t.edit() : t.append()))
        return false;
    t["RP_UNIQUE"].setValue(def.unique);
    WriteReportDefinition(def, t);
    return t.post();
}

bool ReadWorkingCopy(Connection& connection, const QString& userNo, qint64 unique, ReportDefinition* def)
{
    Table t(&connection);
    t.setIndexName(QStringLiteral("RP_UNIQUE"));
    if (!OpenUserReports(t, userNo) || !t.findKey({unique}))
        return false;
    *def = ReadReportDefinition(t);
    return true;
}

void DeleteWorkingCopy(Connection& connection, const QString& userNo)
{
    const QString path = connection.resolveDataPath(QStringLiteral("Temp/") + userNo + QStringLiteral("Reports.adt"));
    connection.release(path);
    QFile::remove(path);
}

} // namespace qvr
