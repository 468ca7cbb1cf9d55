// Merges one appeal letter for each of 1,000 accounts, as the batch letters do: per
// account the merge values are gathered from the tables (account, payers, provider, user
// fields), the stored RTF is read, merged and written, and the letter is posted to
// Letters.ADT. Prints the time of each step and the machine's load.
//   letter_merge_bench [accounts] [work folder]
#include "admin/session_user.h"
#include "core/storage/table.h"
#include "core/storage/table_files.h"
#include "core/storage/transaction.h"
#include "letters/merge_keywords.h"
#include "richtext/rtf_reader.h"
#include "richtext/rtf_writer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QLocale>
#include <QTextDocument>
#include <QThread>

#include <cstdio>

using namespace qvr;

namespace {

// The group number written to ACTGRPORD in the accounts, user-field rows and letters. The same
// value opens the group tables and forms the first part of the lookup key, so seed and main must
// share it.
constexpr double kGroup = 501;
// Payers get the codes P0000 to P0199. The accounts take their codes modulo this count, so
// changing it keeps them pointing at payers that exist.
constexpr int kPayers = 200;

// Returns the 1, 5 and 15 minute averages as one string, or an empty one where /proc/loadavg
// cannot be read.
QString loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()).section(u' ', 0, 2) : QString();
}

// A two-page appeal letter as the editor stores it: fonts, colours, a letterhead table,
// every keyword once or more, some markers split across formatting runs.
QByteArray makeLetter()
{
    // The marker for the patient's SSN starts inside an italic group that closes after "Pat", so
    // its text lies in two runs with different formatting. A merge that searched run by run would
    // miss it.
    QByteArray rtf = R"({\rtf1\ansi\deff0{\fonttbl{\f0 Times New Roman;}{\f1 Arial;}}{\colortbl;\red0\green0\blue128;})"
                     R"(\paperw12240\paperh15840\margl1440\margr1440\margt1440\margb1440)"
                     R"(\trowd\cellx4500\cellx9000\intbl{\f1\b [~Provider Name~]}\line [~Provider Address~]\line )"
                     R"([~Provider City~], [~Provider State~] [~Provider Zip~]\cell\qr [~Current Date~]\line )"
                     R"(Phone [~Provider Phone~]\line Fax [~Provider Fax~]\cell\row\pard\par )"
                     R"([~Insurance Policy #1 Carrier~]\par [~Insurance Policy #1 Address~]\par\par )"
                     R"({\b Re: }[~Patient Name~] ({\i [~Pat}ient SSN~]), account {\cf1 [~Account Number~]}, )"
                     R"(claim [~Claim Number~]\par\par )";
    const char* paragraph =
        R"(\pard\qj We ask you to review the denial of the claim for services from [~Admission Date~] to )"
        R"([~Discharge Date~] (procedures [~Procedure Codes~], diagnosis [~Discharge Diagnosis~], attending )"
        R"([~Attending Physician~]). Charges of {\b [~Total Charges~]} less adjustments of [~Total Adjustments~] )"
        R"(and payments of [~Total Paid~] leave [~Total Patient Resp~] to the patient. The policy )"
        R"([~Insurance Policy #1 Number~] of [~Insurance Policy #1 Insured~] (employer [~Insurance Policy #1 Employer~], )"
        R"(effective [~Insurance Policy #1 Effective Date~], filed [~Insurance Policy #1 File Date~]) covers these )"
        R"(services, which were medically necessary and documented in the records enclosed with this letter.\par\par )";
    // The paragraph holds 14 markers, so six copies add 84 to each letter; this repetition makes
    // up most of the merge work.
    for (int i = 0; i < 6; ++i)
        rtf += paragraph;
    rtf += R"(Other coverage: [~Insurance Policy #2 Carrier~], [~Insurance Policy #2 Number~], )"
           R"([~Insurance Policy #2 Address~], [~Insurance Policy #2 Phone~], [~Insurance Policy #2 Fax~], )"
           R"([~Insurance Policy #2 File Date~], [~Insurance Policy #2 Effective Date~], )"
           R"([~Insurance Policy #2 Employer~], [~Insurance Policy #2 Contact~], [~Insurance Policy #2 Insured~]; )"
           R"([~Insurance Policy #3 Carrier~], [~Insurance Policy #3 Number~], [~Insurance Policy #3 Address~], )"
           R"([~Insurance Policy #3 Phone~], [~Insurance Policy #3 Fax~], [~Insurance Policy #3 File Date~], )"
           R"([~Insurance Policy #3 Effective Date~], [~Insurance Policy #3 Employer~], )"
           R"([~Insurance Policy #3 Contact~], [~Insurance Policy #3 Insured~].\par )"
           R"(Attention: [~Insurance Policy #1 Contact~], phone [~Insurance Policy #1 Phone~], fax )"
           R"([~Insurance Policy #1 Fax~]. Patient: [~Patient Address~], [~Patient Phone~]. Reference )"
           R"([~String Field 1~] [~String Field 2~] [~String Field 3~] [~String Field 4~] [~String Field 5~] )"
           R"([~Long String Field 1~] [~Long String Field 2~] [~Long String Field 3~] [~Numeric Field 1~] )"
           R"([~Numeric Field 2~] [~Numeric Field 3~] [~Numeric Field 4~] [~Numeric Field 5~] )"
           R"([~Provider Number~] [~Current Time~] [~Responsible Party Name~][~Account Name~].\par\par )"
           R"(Sincerely,\par\par [~User Name~]\par {\i [~User Title~]}\par})";
    return rtf;
}

// Fills the payers, the configuration, one group, its accounts and their user fields under a
// single transaction. Each failed open or post returns false before the commit is reached.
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
        // Zero-padded to four digits, so payer 7 is P0007. The account loop below builds its payer
        // codes with the same format; the two must stay alike or the payers will not be found.
        payers["CARRIER"].setValue(QStringLiteral("P%1").arg(i, 4, 10, QLatin1Char('0')));
        payers["NAME"].setValue(QStringLiteral("Payer number %1").arg(i));
        // Holds two line breaks, so the merge also has to deal with values of several lines.
        payers["ADDRESS"].setValue(QStringLiteral("PO Box %1\nClaims Department\nDallas TX 75%2").arg(i).arg(i % 1000));
        payers["PHONE"].setValue(QStringLiteral("800-555-%1").arg(i, 4, 10, QLatin1Char('0')));
        payers["FAX"].setValue(QStringLiteral("800-556-%1").arg(i, 4, 10, QLatin1Char('0')));
        payers["MISC5"].setValue(QStringLiteral("Appeals desk %1").arg(i));
        if (!payers.post())
            return false;
    }
    // The configuration is one row, made with the data folder.
    if (config.isEmpty() ? !config.append() : !config.edit())
        return false;
    config["NAME"].setValue(QStringLiteral("Configured Hospital"));
    config["ADDRESS1"].setValue(QStringLiteral("1 Main Street"));
    config["ADDRESS2"].setValue(QStringLiteral("Business Office"));
    config["CITY"].setValue(QStringLiteral("Austin"));
    config["STATE"].setValue(QStringLiteral("TX"));
    config["ZIP"].setValue(QStringLiteral("78701"));
    config["PHONE"].setValue(QStringLiteral("512-555-0100"));
    if (!config.post())
        return false;
    groups.append();
    groups["ACTGRPNAME"].setValue(QStringLiteral("Bench Letters"));
    groups["ACTGRPORD"].setValue(kGroup);
    // Gives the group its own provider name, different from the configured one, so letters from
    // the two provider sources can be told apart. Most address fields are left unset here.
    groups["NAME"].setValue(QStringLiteral("Group Provider"));
    groups["ADDRESS2"].setValue(QStringLiteral("Suite 200"));
    if (!groups.post())
        return false;
    for (int i = 0; i < accounts; ++i) {
        // Padded to seven digits, B0000012 for account 12, so that text order in the account
        // number index matches numeric order.
        const QString number = QStringLiteral("B%1").arg(i, 7, 10, QLatin1Char('0'));
        account.append();
        account["ACTGRPORD"].setValue(kGroup);
        account["ACTNUMBER"].setValue(number);
        // The braces and backslashes are part of the name on purpose: they are RTF syntax, so the
        // merged name must be treated as plain text and escaped on writing, or it would change the
        // letter's formatting.
        account["PATNAME"].setValue(QStringLiteral("Patient %1 {\\b} \\par").arg(i));
        account["PATADDRESS"].setValue(QStringLiteral("%1 Elm Street\nSpringfield").arg(i));
        account["PATPHONE"].setValue(QStringLiteral("555-%1").arg(i % 10000, 4, 10, QLatin1Char('0')));
        account["PATSSN"].setValue(QStringLiteral("123-45-%1").arg(i % 10000, 4, 10, QLatin1Char('0')));
        account["CLAIMNUMBER"].setValue(QStringLiteral("C%1").arg(i));
        account["TOTALCHGS"].setValue(1000.0 + i * 13.37);
        // Runs from 0 down to -748.5 and repeats after 500 accounts. The payment below is 250.25
        // for each third account and zero for the others.
        account["TOTALADJ"].setValue(-(i % 500) * 1.5);
        account["TOTALPAID"].setValue(i % 3 ? 0.0 : 250.25);
        // Both dates use the same offset, so the discharge falls four days after the admission for
        // each account.
        account["ADMITDATE"].setValue(QDate(2026, 1, 1).addDays(i % 300));
        account["DISCGDATE"].setValue(QDate(2026, 1, 5).addDays(i % 300));
        account["PROCCODE"].setValue(QStringLiteral("99213"));
        account["DISCGDIAG"].setValue(QStringLiteral("J18.9"));
        account["ATTENDPHY"].setValue(QStringLiteral("Dr. Physician %1").arg(i % 40));
        for (int p = 1; p <= 3; ++p) {
            // The policy number completes the column names: for p = 2 the loop fills POLICY2,
            // POLICY2CAR, POLICY2DAT and so on.
            const QByteArray n = QByteArray::number(p);
            account["POLICY" + n].setValue(QStringLiteral("POL%1-%2").arg(i).arg(p));
            // Every third account lacks a third payer, every seventh names one that is gone.
            const bool missing = p == 3 && i % 3 == 0;
            // The step of 17 gives an account different payers in its three policies: account 190
            // gets P0007, P0024 and P0041 (190 + 17 = 207, less 200). GONE matches no payer
            // written above, so that lookup has nothing to find.
            const QString code = i % 7 == 0 && p == 2
                                     ? QStringLiteral("GONE")
                                     : QStringLiteral("P%1").arg((i + p * 17) % kPayers, 4, 10, QLatin1Char('0'));
            // Only the payer code is blank for a missing third payer; its policy number, dates,
            // employer and insured are still filled.
            account["POLICY" + n + "CAR"].setValue(missing ? QString() : code);
            account["POLICY" + n + "DAT"].setValue(QDate(2026, 2, 1).addDays(i % 90));
            account["POLICY" + n + "EFF"].setValue(QDate(2025, 1, 1));
            account["POLICY" + n + "EMP"].setValue(QStringLiteral("Employer %1").arg(i % 50));
            account["POLICY" + n + "INSURED"].setValue(QStringLiteral("Insured %1-%2").arg(i).arg(p));
        }
        account["MISC3"].setValue(QStringLiteral("M3-%1").arg(i));
        if (!account.post())
            return false;
        // Even accounts get a user-field row with three of its columns filled; odd ones get none,
        // so the merge meets both cases.
        if (i % 2 == 0) {
            fields.append();
            fields["ACTGRPORD"].setValue(kGroup);
            fields["ACTNUMBER"].setValue(number);
            fields["STRING1"].setValue(QStringLiteral("ref %1").arg(i));
            fields["LONG1"].setValue(QStringLiteral("a longer user field for account %1").arg(i));
            fields["NUM1"].setValue(i * 0.5);
            if (!fields.post())
                return false;
        }
    }
    return tx.commit();
}

} // namespace

int main(int argc, char** argv)
{
    // Qt picks its platform plugin when the application object is built, so this has to come
    // first. An unset or empty variable becomes offscreen, which needs no display; a value already
    // set is kept.
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QGuiApplication app(argc, argv);
    // Fixes the default locale, so formatting that relies on it does not vary with the machine's
    // settings.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const int accounts = argc > 1 ? std::max(1, QByteArray(argv[1]).toInt()) : 1000;
    const QString work = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral("/tmp/qvr-letter-merge-bench");
    // Deletes whatever the work folder already holds, including one named on the command line. The
    // folder is not removed at the end, so the merged letters can be looked at afterwards.
    QDir(work).removeRecursively();
    QDir().mkpath(work + QStringLiteral("/Users"));
    Connection connection(work, QStringLiteral(QVR_PROGRAM_DIR));
    if (!seed(connection, accounts)) {
        std::fprintf(stderr, "could not arrange the data folder in %s\n", qPrintable(work));
        return 1;
    }
    // Nobody signs in here, so the session's user is filled by hand for the User Name and User
    // Title markers that close the letter.
    SessionUser.UserName = QStringLiteral("Bench Clerk");
    SessionUser.UserTitle = QStringLiteral("Patient Accounts");
    const QByteArray letter = makeLetter();
    // Sampled after seeding, so the figure can include load caused by writing the test data.
    const QString loadBefore = loadAverage();

    Table payers(&connection), config(&connection), groups(&connection), account(&connection), fields(&connection),
        letters(&connection);
    account.setIndexName(QStringLiteral("ORDACTNUMBER"));
    // The lookup in the loop passes the group and then the account number, so the user fields need
    // the index ordered that way. It is chosen before the table is opened.
    fields.setIndexName(QStringLiteral("ORDACTNUMBER"));
    letters.setIndexName(QStringLiteral("ORDACTNUMBER"));
    if (!OpenCarriers(payers) || !OpenConfig(config) || !OpenAccountGroups(groups) ||
        !OpenGroupTable(account, GroupTable::Accounts, kGroup) || !OpenGroupTable(fields, GroupTable::Fields, kGroup) ||
        !OpenGroupTable(letters, GroupTable::Letters, kGroup))
        return 1;

    QElapsedTimer total;
    total.start();
    // Kept in nanoseconds because a single step can take less than a millisecond and would be lost
    // in rounding.
    qint64 gatherNs = 0, readNs = 0, mergeNs = 0, writeNs = 0, postNs = 0, bytes = 0;
    int merged = 0, markers = 0;
    QElapsedTimer step;
    // Covers the letters alone, since the loop only reads from the other tables.
    Transaction tx{&letters};
    for (bool more = account.first(); more && !account.eof(); more = account.next()) {
        step.start();
        // merged is not yet raised for this account, so it serves as a zero-based index: even
        // letters use the configured provider, and letters 0, 5, 10 go to the second payer. Both
        // are globals that LoadMergeValues does not take as arguments, so they are set before it
        // is called.
        UseConfigProvider = merged % 2 == 0;
        LetterPayer = merged % 5 == 0 ? 2 : 1;
        // A miss is expected for odd accounts, which have no user-field row, so the result is not
        // tested.
        fields.findKey({kGroup, account["ACTNUMBER"].asString()});
        LoadMergeValues(account, payers, config, QStringLiteral("Bench Letters"), fields, groups);
        gatherNs += step.nsecsElapsed();

        step.start();
        // The merge works on the document in place, so each account parses the stored letter again
        // into a new one; a document already merged would have no markers left to fill.
        QTextDocument doc;
        if (!readRtf(letter, doc).ok)
            return 1;
        readNs += step.nsecsElapsed();
        step.start();
        markers += MergeLetter(doc);
        mergeNs += step.nsecsElapsed();
        step.start();
        const QByteArray out = writeRtf(doc);
        writeNs += step.nsecsElapsed();
        bytes += out.size();

        step.start();
        letters.append();
        letters["ACTGRPORD"].setValue(kGroup);
        letters["ACTNUMBER"].setValue(account["ACTNUMBER"].asString());
        letters["LETTERNAME"].setValue(QStringLiteral("Appeal"));
        // Each byte becomes one character of the same value, so the RTF goes into the text field
        // without being decoded.
        letters["LETTER"].setValue(QString::fromLatin1(out));
        if (!letters.post())
            return 1;
        // Commits after each 200 letters so that one transaction does not grow with the whole
        // batch. The cost is counted in the post time of the letter that triggers it.
        if (++merged % 200 == 0)
            tx.commitAndContinue();
        postNs += step.nsecsElapsed();
    }
    // Saves the letters since the last multiple of 200, such as the final 50 of 1,050. This commit
    // counts in the total but in none of the five steps, so their sum stays below the total.
    if (!tx.commit())
        return 1;
    const double seconds = total.elapsed() / 1000.0;
    auto ms = [](qint64 ns) { return ns / 1e6; };
    std::printf("letters merged: %d (%d markers replaced, %.1f kB of RTF written)\n", merged, markers, bytes / 1024.0);
    // The divisor is at least 1, so a run that merged nothing does not divide by zero.
    std::printf("total: %.2f s, %.1f ms per letter (goal: 1,000 letters under 10 s)\n", seconds,
                1000.0 * seconds / std::max(1, merged));
    std::printf("  gather values %.0f ms, read RTF %.0f ms, merge %.0f ms, write RTF %.0f ms, post %.0f ms\n",
                ms(gatherNs), ms(readNs), ms(mergeNs), ms(writeNs), ms(postNs));
    std::printf("machine: %d cores, load average before %s, after %s\n", QThread::idealThreadCount(),
                qPrintable(loadBefore), qPrintable(loadAverage()));
    return 0;
}
