#pragma once

// Arranging accounts, payers and user fields for the report tests, and reading a report
// back from its export text or its PDF.
#include "core/storage/table_files.h"
#include "core/storage/transaction.h"
#include "reports/report_engine.h"
#include "support/data_folder.h"
#include "support/qt_print.h"

#include <QProcess>
#include <gtest/gtest.h>

#include <optional>

namespace qvr::test {

// A fresh data folder starts with a default account in every group; the report tests
// arrange their own accounts only.
inline void RemoveSeedAccounts(TestDataFolder& data)
{
    Table a(&data.connection());
    a.setIndexName(QStringLiteral("ORDACTNUMBER"));
    ASSERT_TRUE(OpenGroupTable(a, GroupTable::Accounts, 0));
    a.close();
    ASSERT_TRUE(sqlExec(data.file(QStringLiteral("Accounts.ADT")), QStringLiteral("DELETE FROM Accounts")));
}

struct TestAccount {
    double group = 1;
    QString number;
    QString name;
    qint64 chargesCents = 0;
    qint64 recoveredCents = 0;
    QDate followUp;
    QDate discharge;
    qint64 status = 1;
    QString user = QStringLiteral("001");
    QString payer;
    bool active = true;
    std::optional<double> num1; // a user-field row with NUM1
};

inline void AddAccounts(Connection& connection, const QList<TestAccount>& accounts)
{
    Table a(&connection), f(&connection);
    a.setIndexName(QStringLiteral("ORDACTNUMBER"));
    f.setIndexName(QStringLiteral("ORDACTNUMBER"));
    ASSERT_TRUE(OpenGroupTable(a, GroupTable::Accounts, 0));
    ASSERT_TRUE(OpenGroupTable(f, GroupTable::Fields, 0));
    Transaction tx({&a, &f});
    for (const TestAccount& t : accounts) {
        ASSERT_TRUE(a.append());
        a["ACTGRPORD"].setValue(t.group);
        a["ACTNUMBER"].setValue(t.number);
        a["PATNAME"].setValue(t.name.isEmpty() ? QStringLiteral("Patient ") + t.number : t.name);
        a["TOTALCHGS"].setValue(QVariant::fromValue(Money::fromCents(t.chargesCents)));
        a["MISCNUM1"].setValue(QVariant::fromValue(Money::fromCents(t.recoveredCents)));
        a["FUDATE"].setValue(t.followUp);
        a["DISCGDATE"].setValue(t.discharge);
        a["STATTYPE"].setValue(t.status);
        a["USER"].setValue(t.user);
        a["POLICY1CAR"].setValue(t.payer);
        a["ACTIVE"].setValue(t.active);
        a["PRIORITY"].setValue(1);
        a["DENIALTYPE"].setValue(2);
        ASSERT_TRUE(a.post()) << a.lastError().toStdString();
        if (t.num1) {
            ASSERT_TRUE(f.append());
            f["ACTGRPORD"].setValue(t.group);
            f["ACTNUMBER"].setValue(t.number);
            f["NUM1"].setValue(*t.num1);
            ASSERT_TRUE(f.post());
        }
    }
    ASSERT_TRUE(tx.commit());
}

inline void AddPayer(Connection& connection, const QString& key, const QString& name, qint64 group)
{
    Table p(&connection);
    ASSERT_TRUE(OpenCarriers(p));
    ASSERT_TRUE(p.append());
    p["CARRIER"].setValue(key);
    p["NAME"].setValue(name);
    p["GROUPID"].setValue(group);
    ASSERT_TRUE(p.post());
}

// A definition over all groups, sorted by account number, printing the number and the charges.
inline ReportDefinition PlainDefinition()
{
    ReportDefinition d;
    d.name = QStringLiteral("Test Report");
    d.groupChoice = ReportDefinition::AllGroups;
    d.sortBy = QStringLiteral("Account Number");
    d.columns = {{QStringLiteral("ACTNUMBER"), 15}, {QStringLiteral("TOTALCHGS"), 10}};
    d.statusFlags = QString(kFlagWidth, u'1');
    d.payerGroupFlags = QString(kFlagWidth, u'1');
    d.printUserDateTime = true;
    return d;
}

inline ReportContext Context(Connection& connection)
{
    ReportContext ctx;
    ctx.connection = &connection;
    ctx.openGroupNo = 1;
    ctx.openGroupName = QStringLiteral("Working");
    ctx.userNo = QStringLiteral("000");
    ctx.now = QDateTime(QDate(2026, 3, 2), QTime(9, 30));
    return ctx;
}

// The export text as lines of cells (each line's leading tab taken off).
inline QList<QStringList> ExportLines(TestDataFolder& data, const ReportDefinition& def, ReportResult* result = nullptr)
{
    const QString path = data.file(QStringLiteral("export.txt"));
    const ReportResult r = WriteReportText(Context(data.connection()), def, path);
    if (result)
        *result = r;
    EXPECT_TRUE(r.completed) << r.error.toStdString();
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QList<QStringList> lines;
    const QString text = QString::fromUtf8(f.readAll());
    for (const QString& line : text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
        EXPECT_TRUE(line.startsWith(u'\t')) << line.toStdString();
        lines << line.mid(1).split(u'\t');
    }
    return lines;
}

// The first cells of the lines whose first cell starts with `prefix`.
inline QStringList FirstCells(const QList<QStringList>& lines, const QString& prefix)
{
    QStringList out;
    for (const QStringList& l : lines) {
        if (l.value(0).startsWith(prefix))
            out << l.value(0);
    }
    return out;
}

inline QString PdfText(const QString& path)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    if (!p.waitForFinished(30000))
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace qvr::test
