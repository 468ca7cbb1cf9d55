#pragma once

#include "core/storage/filter.h"
#include "core/storage/money.h"
#include "core/storage/table.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

namespace qvr {

struct ReportColumnChoice {
    QString field;  // column name of the catalogue
    int width = 10; // tenths of an inch, 1 to 80
    friend bool operator==(const ReportColumnChoice&, const ReportColumnChoice&) = default;
};

// One condition of the filter criteria. The match kinds are the numbers stored in
// RP_FILTER; `orWithPrevious` joins it to the criteria before it by OR (AND binds first).
struct FilterCriterion {
    enum Match {
        Equal = 0,
        NotEqual = 1,
        Less = 2,
        LessOrEqual = 3,
        Greater = 4,
        GreaterOrEqual = 5,
        Contains = 6,
        StartsWith = 7,
        IsEmpty = 8,
        NotEmpty = 9,
        Between = 10,
    };
    QString field;
    QString label;
    int match = Equal;
    QString value;
    QString rangeStart;
    QString rangeEnd;
    bool caseSensitive = false;
    bool nonMatching = false; // the rows that do NOT meet it
    bool orWithPrevious = false;
    friend bool operator==(const FilterCriterion&, const FilterCriterion&) = default;
};
QString MatchName(int match);

// A report definition: one row of Reports.adt, decoded.
struct ReportDefinition {
    enum GroupChoice { OpenGroup = 0, AllGroups = 1, SelectedGroups = 2 };
    enum PayerChoice { AllPayers = 0, PrimaryPayer = 1, SecondaryPayer = 2 };

    qint64 unique = 0;
    QString name;
    QString type = QStringLiteral("M");
    QString subtitle;
    int groupChoice = OpenGroup;
    QStringList groups;
    bool printUserDateTime = true;
    int orientation = 0; // 0 portrait, 1 landscape
    int copies = 1;
    double leftMargin = 0.5, rightMargin = 0.5, topMargin = 0.5, bottomMargin = 0.5;
    int fontSize = 8;
    QString fontName = QStringLiteral("Arial");
    QString sortBy = QStringLiteral("Patient Name");
    bool summary = false;
    bool subtotal = false;
    QList<ReportColumnChoice> columns;
    bool activeOnly = false;
    bool singleUser = false;
    QString user;
    int payerChoice = AllPayers;
    QString payer;           // the payer's key (CARRIER)
    QString statusFlags;     // character n-1 is status type n: "1" included
    QString payerGroupFlags; // character n-1 is payer group n: "1" included
    bool singleDenialType = false;
    qint64 denialType = 0;
    bool singlePriority = false;
    qint64 priority = 0;
    bool followUpRange = false;
    QDate followUpFrom, followUpTo;
    bool treatmentRange = false;
    QDate treatmentFrom, treatmentTo;
    Money balanceFrom, balanceTo;
    bool filtered = false;
    QList<FilterCriterion> criteria;

    bool isStandard() const { return type == u"S"; }
    // Field by field, the record number aside.
    bool sameSettings(const ReportDefinition& other) const;
};

// Reads the current row of a Reports table (or a working copy).
ReportDefinition ReadReportDefinition(Table& table);
// Sets every field of the row being edited but RP_UNIQUE; the caller posts.
void WriteReportDefinition(const ReportDefinition& def, Table& table);

// The stored forms of the memo and flag fields.
QString EncodeColumns(const QList<ReportColumnChoice>& columns);
QList<ReportColumnChoice> DecodeColumns(const QString& text);
QString EncodeCriteria(const QList<FilterCriterion>& criteria);
QList<FilterCriterion> DecodeCriteria(const QString& text);

// A flag string of RP_STATTYPES or RP_PAYERGROUP: position n-1 for number n, "1" for the
// included numbers and for every position past the listed ones, 100 characters.
inline constexpr int kFlagWidth = 100;
QString FlagsFor(const QList<std::pair<int, bool>>& listed);
// True when number n has a "1"; numbers with no position (0, negative, past the string)
// count as included only while no listed position is "0", so that a restriction never
// lets through what it cannot name, and no restriction never hides anything.
bool FlagIncludes(const QString& flags, qint64 number);
bool FlagsRestrict(const QString& flags);
// The included numbers 1..100.
QList<qint64> FlaggedNumbers(const QString& flags);

// A column width as the width dialog keeps it: outside 1..80 becomes 1.
int ClampColumnWidth(int width);
// A balance bound as typed: digits and the point kept, a minus or parenthesis makes it
// negative, empty is 0; only the whole part counts.
Money BalanceBound(const QString& text);

// The criteria as one structured filter over the report's fields (account fields and
// the user fields). False with a message when a field is unknown or a value unreadable.
bool CriteriaFilter(const QList<FilterCriterion>& criteria, Filter* out, QString* error);

} // namespace qvr
