#pragma once

#include "core/storage/money.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QRgb>
#include <QString>
#include <QStringList>

#include <array>
#include <map>

namespace qvr {

class Connection;

// Which account groups the denial dashboard sums, per user: "Users/" + user number +
// "Dashboard.cfg" in the data folder, an INI file: [Dashboard] INCLUDETYPE (1 the open
// group, 2 all groups, 3 the groups named in [INCLUDEMEMO]) and [INCLUDEMEMO] with one
// key per chosen group name (Line1, Line2, ... in list order).
struct DashboardSettings {
    int includeType = 1; // any other value than 1..3 reads as 1
    QStringList groups;
};
QString DashboardSettingsPath(const QString& dataFolder, const QString& userNo);
// A missing or unreadable file gives the defaults (the open group only).
DashboardSettings ReadDashboardSettings(const QString& dataFolder, const QString& userNo, bool* exists = nullptr);
bool WriteDashboardSettings(const QString& dataFolder, const QString& userNo, const DashboardSettings& settings,
                            QString* error);

struct DashboardSlice {
    QString label;
    Money amount;
    QRgb color = 0;
};

struct DashboardFigures {
    QString heading;
    qint64 denials = 0;
    qint64 recoveredDenials = 0;
    Money deniedAmount;
    Money recoveredAmount;
    // "1-30", "31-60", ..., "151-180", "180+" days from discharge to recovery (or today).
    static const std::array<const char*, 7> kAgingLabels;
    static const std::array<QRgb, 7> kAgingColors;
    std::array<Money, 7> aging{};
    QList<DashboardSlice> payerGroups;
    QList<DashboardSlice> denialTypes;
    QList<DashboardSlice> payers;

    // The summary texts: counts, "$#,###,##0.00" and "###0.00%".
    QString countText(qint64 count) const { return QString::number(count); }
    QString countPercentText() const;
    QString amountPercentText() const;
    static QString moneyText(Money amount);
    // The aging chart's axis top: the largest bucket plus 50.
    double agingAxisMaximum() const;
};

struct DashboardInput {
    QString userNo;
    QString openGroupName; // the group open in the main window (empty when none)
    double openGroupOrder = 0;
    QDate today;
};

// Sums the denials of the chosen groups with one grouped scan of the accounts (by group,
// payer and denial type, with the amounts per age bucket) and fills the figures; false
// with a message when a table cannot be read.
bool CalculateDashboard(Connection& connection, const DashboardInput& input, DashboardFigures* out, QString* error);

// The five largest amounts among the numbers 0..99 that `names` knows, largest first (a
// tie never displaces an earlier number), then "Others" for the rest: numbers not on
// the list, numbers outside 0..99 and the amounts that lost their place. Slices of 0 or
// less are left out.
QList<DashboardSlice> TopFiveSlices(const std::map<qint64, Money>& byNumber, const QHash<qint64, QString>& names,
                                    const std::array<QRgb, 5>& colors, QRgb othersColor);

} // namespace qvr
