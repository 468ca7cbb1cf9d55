#pragma once

#include "core/storage/connection.h"
#include "core/storage/money.h"
#include "reports/report_definition.h"

#include <QDateTime>
#include <QPagedPaintDevice>

#include <functional>

namespace qvr {

// What a run needs besides the definition: the data folder, the open account group
// (for definitions that cover it), who runs it and when.
struct ReportContext {
    Connection* connection = nullptr;
    double openGroupNo = 0;
    QString openGroupName; // empty: no group is open
    QString userNo;
    QDateTime now;
    // Called now and then with the pages begun and the accounts read of the total;
    // returning false cancels the run.
    std::function<bool(int pages, qint64 done, qint64 total)> progress;
    // Only the first pages (0: the whole report), for a preview that shows them at once.
    int firstPages = 0;
};

struct ReportResult {
    bool completed = false;
    bool canceled = false;
    bool partial = false; // complete as far as it goes, but more pages would follow
    QString error; // why the report is not complete (a failure part-way included)
    int pages = 0;
    qint64 accounts = 0; // accounts printed (or summed)
};

// Why a definition cannot run as it stands (no status type or payer group chosen, the sort
// column not printed, no columns); empty when it can.
QString ReportRunRefusal(const ReportDefinition& def);

// Writes the report as a PDF file. The file appears complete or not at all: it is written
// under a temporary name and put in place only when every page was written.
ReportResult WriteReportPdf(const ReportContext& ctx, const ReportDefinition& def, const QString& path);
// Writes the tab-separated export text the same way.
ReportResult WriteReportText(const ReportContext& ctx, const ReportDefinition& def, const QString& path);
// Paints the report on a device the caller has set up (a printer); its page layout is set here.
ReportResult PaintReport(const ReportContext& ctx, const ReportDefinition& def, QPagedPaintDevice* device);

// Reads a definition by name from Reports.adt (standard or memorized).
bool FindReportDefinition(Connection& connection, const QString& name, ReportDefinition* def, QString* error);

// "$#,###,##0.00" and "###0.00%" as the report prints them.
QString ReportMoneyText(Money value);
QString ReportPercentText(Money recovered, Money charges);

} // namespace qvr
