#pragma once

#include "core/storage/connection.h"
#include "reports/report_definition.h"

#include <QList>

namespace qvr {

// The definitions of Reports.adt as the Report Center lists them.
struct ReportListEntry {
    qint64 unique = 0;
    QString name;
};
// Standard ("S") or memorized ("M") reports in name order; false when the table cannot be opened.
bool ListReports(Connection& connection, const QString& type, QList<ReportListEntry>* out);
bool LoadReport(Connection& connection, qint64 unique, ReportDefinition* def);
bool DeleteMemorizedReport(Connection& connection, qint64 unique, QString* error);

// Why a new memorized report cannot take this name; empty when it can.
QString MemorizedNameRefusal(Connection& connection, const QString& name);

// Saves the definition as a memorized report: appended under `newName` when `asNew`, else
// written over its own record. The definition comes back with its record number, name and
// type "M". False with a message fit to show when nothing was saved.
bool SaveMemorizedReport(Connection& connection, ReportDefinition* def, bool asNew, const QString& newName,
                         QString* error);

// The per-user working copy of the definition being edited ("Temp/<user>Reports.adt").
bool WriteWorkingCopy(Connection& connection, const QString& userNo, const ReportDefinition& def);
bool ReadWorkingCopy(Connection& connection, const QString& userNo, qint64 unique, ReportDefinition* def);
// Deletes the user's working copy files (the Report Center does on opening).
void DeleteWorkingCopy(Connection& connection, const QString& userNo);

} // namespace qvr
