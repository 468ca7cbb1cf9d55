// A batch of letters for 1,000 accounts of one group (and a few new patients) from a
// two-page template: generation into the working table, printing all letters as one PDF,
// and finalising into the shared tables, each timed, with the peak memory and the load.
//   batch_letters_bench [accounts] [work folder]
#include "admin/session_user.h"
#include "core/storage/table.h"
#include "core/storage/table_files.h"
#include "core/storage/transaction.h"
#include "letters/batch_letters.h"
#include "proc_status.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLocale>
#include <QPdfWriter>
#include <QThread>

#include <cstdio>

using namespace qvr;

namespace {

constexpr double kGroup = 601;
const QString kGroupName = QStringLiteral("Bench Batch");
constexpr int kPayers = 100;
constexpr int kNewPatients = 20;

QString loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()).section(u' ', 0, 2) : QString();
}

// A two-page appeal letter: letterhead, the patient and payer block, six paragraphs of
// body with keywords, and the closing.
QString makeTemplate()
{
    QString rtf = QStringLiteral(
        R"({\rtf1\ansi\deff0{\fonttbl{\f0 Times New Roman;}{\f1 Arial;}}\paperw12240\paperh15840)"
        R"({\f1\b [~Provider Name~]}\par [~Provider Address~]\par [~Provider City~], [~Provider State~] )"
        R"([~Provider Zip~]\par [~Current Date~]\par\par [~Insurance Policy #1 Carrier~]\par )"
        R"([~Insurance Policy #1 Address~]\par\par {\b Re: }[~Patient Name~], account [~Account Number~], claim )"
        R"([~Claim Number~]\par\par )");
    const QString paragraph = QStringLiteral(
        R"(\pard\qj We ask you to review the denial of the claim for services from [~Admission Date~] to )"
        R"([~Discharge Date~] (procedures [~Procedure Codes~], diagnosis [~Discharge Diagnosis~], attending )"
        R"([~Attending Physician~]). Charges of {\b [~Total Charges~]} less adjustments of [~Total Adjustments~] )"
        R"(and payments of [~Total Paid~] leave [~Total Patient Resp~] to the patient. The policy )"
        R"([~Insurance Policy #1 Number~] of [~Insurance Policy #1 Insured~] (employer )"
        R"([~Insurance Policy #1 Employer~], effective [~Insurance Policy #1 Effective Date~]) covers these )"
        R"(services, which were medically necessary and documented in the records enclosed with this letter. )"
        R"(The services were ordered by the attending physician and delivered as the plan of care required; )"
        R"(we enclose the notes of each day and ask that the claim be paid in full under the terms of the policy.\par\par )");
    for (int i = 0; i < 9; ++i)
        rtf += paragraph;
    rtf += QStringLiteral(R"(Reference [~String Field 1~] [~Long String Field 1~] [~Numeric Field 1~]\par\par )"
                          R"(Sincerely,\par\par [~User Name~]\par {\i [~User Title~]}\par})");
    return rtf;
}

bool seed(Connection& connection, int accounts)
{
    Table payers(&connection), config(&connection), groups(&connection), account(&connection), fields(&connection);
    account.setIndexName(QStringLiteral("ORDACTNUMBER"));
    fields.setIndexName(QStringLiteral("ORDACTNUMBER"));
    if (!OpenCarriers(payers) || !OpenConfig(config) || !OpenAccountGroups(groups) ||
        !OpenGroupTable(account, GroupTable::Accounts, kGroup) || !OpenGroupTable(fields, GroupTable::Fields, kGroup))
        return false;
    Transaction tx{&payers, &config, &groups, &account, &fields};
    for (int i = 0; i < kPayers; ++i) {
        payers.append();
        payers["CARRIER"].setValue(QStringLiteral("P%1").arg(i, 4, 10, QLatin1Char('0')));
        payers["NAME"].setValue(QStringLiteral("Payer number %1").arg(i));
        payers["ADDRESS"].setValue(QStringLiteral("PO Box %1\nClaims Department\nDallas TX 75%2").arg(i).arg(i % 1000));
        if (!payers.post())
            return false;
    }
    if (config.isEmpty() ? !config.append() : !config.edit())
        return false;
    config["NAME"].setValue(QStringLiteral("Configured Hospital"));
    config["ADDRESS1"].setValue(QStringLiteral("1 Main Street"));
    config["CITY"].setValue(QStringLiteral("Austin"));
    config["HEADER"].setValue(QStringLiteral(R"({\rtf1\qc{\b Configured Hospital}\par 1 Main Street, Austin\par})"));
    config["FOOTER"].setValue(QStringLiteral(R"({\rtf1\qc\i Please quote the account number in every reply.\par})"));
    for (const char* m : {"MARGINL", "MARGINR", "MARGINT", "MARGINB"})
        config[m].setValue(1.0);
    if (!config.post())
        return false;
    groups.append();
    groups["ACTGRPNAME"].setValue(kGroupName);
    groups["ACTGRPORD"].setValue(kGroup);
    groups["DEFLETTER"].setValue(true);
    groups["DEFPROVIDE"].setValue(true);
    if (!groups.post())
        return false;
    for (int i = 0; i < accounts; ++i) {
        const QString number = QStringLiteral("B%1").arg(i, 7, 10, QLatin1Char('0'));
        account.append();
        account["ACTGRPORD"].setValue(kGroup);
        account["ACTNUMBER"].setValue(number);
        account["PATNAME"].setValue(QStringLiteral("Patient %1").arg(i));
        account["CLAIMNUMBER"].setValue(QStringLiteral("C%1").arg(i));
        account["TOTALCHGS"].setValue(1000.0 + i * 13.37);
        account["ADMITDATE"].setValue(QDate(2026, 1, 1).addDays(i % 300));
        account["DISCGDATE"].setValue(QDate(2026, 1, 5).addDays(i % 300));
        account["ATTENDPHY"].setValue(QStringLiteral("Dr. Physician %1").arg(i % 40));
        account["POLICY1"].setValue(QStringLiteral("POL%1").arg(i));
        account["POLICY1CAR"].setValue(QStringLiteral("P%1").arg(i % kPayers, 4, 10, QLatin1Char('0')));
        account["POLICY1INSURED"].setValue(QStringLiteral("Insured %1").arg(i));
        account["MISCBOOL"].setValue(true);
        account["ACTIVE"].setValue(true);
        if (!account.post())
            return false;
        if (i % 2 == 0) {
            fields.append();
            fields["ACTGRPORD"].setValue(kGroup);
            fields["ACTNUMBER"].setValue(number);
            fields["STRING1"].setValue(QStringLiteral("ref %1").arg(i));
            if (!fields.post())
                return false;
        }
    }
    return tx.commit();
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QGuiApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const int accounts = argc > 1 ? std::max(1, QByteArray(argv[1]).toInt()) : 1000;
    const QString work = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral("/tmp/qvr-batch-letters-bench");
    QDir(work).removeRecursively();
    QDir().mkpath(work + QStringLiteral("/Users"));
    Connection connection(work, QStringLiteral(QVR_PROGRAM_DIR));
    if (!seed(connection, accounts)) {
        std::fprintf(stderr, "could not arrange the data folder in %s\n", qPrintable(work));
        return 1;
    }
    SessionUser.UserNo = QStringLiteral("001");
    SessionUser.UserName = QStringLiteral("Bench Clerk");
    const QString loadBefore = loadAverage();
    const qint64 rssBefore = bench::StatusKb("VmRSS:");

    BatchLetters batch(connection, SessionUser.UserNo);
    if (!batch.start(kGroupName, kGroup) || !batch.setTemplate(makeTemplate()))
        return 1;
    for (int i = 0; i < kNewPatients; ++i) {
        Table& patients = batch.newPatients();
        patients.append();
        patients["ACTNUMBER"].setValue(QStringLiteral("N%1").arg(i, 5, 10, QLatin1Char('0')));
        patients["PATNAME"].setValue(QStringLiteral("New Patient %1").arg(i));
        patients["MISCBOOL"].setValue(true);
        if (!patients.post())
            return 1;
    }

    QElapsedTimer clock;
    clock.start();
    const BatchLetters::Result made = batch.generate();
    const double generateS = clock.elapsed() / 1000.0;
    if (made.outcome != BatchLetters::Outcome::Done) {
        std::fprintf(stderr, "generation: %s\n", qPrintable(made.message));
        return 1;
    }
    const qint64 rssGenerated = bench::StatusKb("VmHWM:");

    const QString pdf = work + QStringLiteral("/batch.pdf");
    clock.start();
    {
        QPdfWriter writer(pdf);
        const BatchLetters::Result printed = batch.print(writer);
        if (printed.outcome != BatchLetters::Outcome::Done) {
            std::fprintf(stderr, "printing: %s\n", qPrintable(printed.message));
            return 1;
        }
    }
    const double printS = clock.elapsed() / 1000.0;
    const qint64 rssPrinted = bench::StatusKb("VmHWM:");

    clock.start();
    const BatchLetters::Result stored = batch.finalise(QStringLiteral("Bench batch"), QStringLiteral("Appeal"));
    const double finaliseS = clock.elapsed() / 1000.0;
    if (stored.outcome != BatchLetters::Outcome::Done) {
        std::fprintf(stderr, "finalising: %s\n", qPrintable(stored.message));
        return 1;
    }

    std::printf("batch of %lld letters (%d accounts, %d new patients), two-page template\n", made.count, accounts,
                kNewPatients);
    std::printf("generate: %.2f s (goal under 15 s)\n", generateS);
    std::printf("print to one PDF: %.2f s (%.1f MB)\n", printS, QFileInfo(pdf).size() / 1048576.0);
    std::printf("finalise into the shared tables: %.2f s (goal under 15 s)\n", finaliseS);
    std::printf("memory: resident before %lld kB, peak after generating %lld kB, after printing %lld kB\n", rssBefore,
                rssGenerated, rssPrinted);
    std::printf("machine: %d cores, load average before %s, after %s\n", QThread::idealThreadCount(),
                qPrintable(loadBefore), qPrintable(loadAverage()));
    return 0;
}
