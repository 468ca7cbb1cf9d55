#pragma once

#include <QString>
#include <QStringList>

#include <span>

namespace qvr {

// What a report column shows, which decides its alignment, its formatting and whether
// it is totalled.
enum class ColumnKind : unsigned char {
    Text,    // left-aligned
    Date,    // regional short date
    Logical, // "Yes" or "No", centred
    Money,   // "$#,###,##0.00", totalled
    Number,  // a user number field: shown plainly, totalled as money
    Percent, // "###0.00%" (recovered percentage)
    Days,    // whole days
};

struct ReportColumnDef {
    const char* name;  // RP_COLUMNS name ("ACTNUMBER", "CalcPayer1")
    const char* title; // the title; for user fields the label key of config.adt ("LONG1")
    int width;         // default width in tenths of an inch
    ColumnKind kind;
    const char* source; // the field read for it ("j5.LONG1"), empty for computed ones
};

// Every column, in the default order.
std::span<const ReportColumnDef> ReportColumnCatalogue();
// The column of that name (matched without case), or nullptr.
const ReportColumnDef* FindReportColumn(QStringView name);
// True for the columns whose title comes from the configuration's user-field labels.
bool IsUserFieldColumn(const ReportColumnDef& column);

// The twelve sort orders, in the order the settings window lists them.
const QStringList& ReportSortNames();
struct ReportSort {
    QString name;
    QStringList order;      // fields the accounts are read in order of
    QString column;         // the column that must be printed for this order
    bool hasGroups = false; // subtotals are available
    QString subtotalCaption;
};
// The sort of that name; Patient Name when the name is unknown.
ReportSort FindReportSort(const QString& name);

} // namespace qvr
