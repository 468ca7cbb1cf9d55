/*
 * Checks how the bytes of a remittance become payers, claims, ticks and warnings, and how a single
 * claim is decoded into memos and detail rows. This takes two steps: ReadRemit835 returns the
 * claims' main fields together with the raw bytes, and DecodeRemit835Claim is later given a claim
 * and those same bytes to produce its details. Input is built with envelope() around claim
 * segments, or with the sample generator where the layout itself is being tested, and goes through
 * a temporary file.
 */
#include "imports/x12_835.h"
#include "imports/x12_835_generator.h"

#include "core/helpers/date_helpers.h"
#include "support/qt_print.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace qvr;

namespace {

struct Remit835ReaderTest : ::testing::Test {
    QTemporaryDir dir;
    // Numbers the files, so that a test can read several inputs from one folder without
    // overwriting any.
    int files = 0;

    QString write(const QByteArray& bytes)
    {
        const QString path = dir.filePath(QStringLiteral("remit%1.835").arg(++files));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    Remit835File read(const QByteArray& bytes, const Remit835ReadOptions& options = {})
    {
        return ReadRemit835(write(bytes), options);
    }
};

// The header itself declares the delimiters: the character after ISA separates elements, the last
// element is the component separator, and the character behind it ends segments. Tests that change
// the delimiters or the version start from here.
const QByteArray kIsa = "ISA*00*          *00*          *ZZ*SENDERID       *ZZ*RECEIVERID     *260310*1200*^*00501*"
                        "000000007*0*P*:~\n";

// An interchange with one transaction around the given claim segments.
QByteArray envelope(const QByteArray& claims, const QByteArray& isa = kIsa)
{
    // Only the ISA can be passed in. The other segments are written with '*' and '~', so a test
    // that declares different delimiters has to replace them in the result as well.
    return isa +
           "GS*HP*SENDERID*RECEIVERID*20260310*1200*7*X*005010X221A1~\n"
           "ST*835*0001~\n"
           "BPR*I*100*C*CHK************20260310~\n"
           "TRN*1*CHECK77*1999999999~\n"
           "DTM*405*20260308~\n"
           "N1*PR*TALLBROOK MUTUAL~\n"
           "N3*12 QUARRY ROAD*FLOOR 3~\n"
           "N4*OAKHOLLOW*NM*87001~\n"
           "REF*2U*PAYERREF~\n"
           "PER*CX*RHONDA VALE*TE*5055550111*EM*remits@example.test~\n"
           "N1*PE*SANDMERE GENERAL*XX*1234567893~\n"
           "LX*1~\n" +
           claims +
           "SE*20*0001~\n"
           "GE*1*7~\n"
           "IEA*1*000000007~\n";
}

QByteArray claim(const QByteArray& number, const QByteArray& status, const QByteArray& charges, const QByteArray& paid)
{
    // The patient is named with a member number, so these claims do not raise the warning about a
    // missing patient. The patient's share is fixed at 10 and plays no part in the ticks.
    return "CLP*" + number + '*' + status + '*' + charges + '*' + paid +
           "*10*MC*PCN1~\n"
           "NM1*QC*1*WELLBY*ANNA*R***MI*M100~\n";
}

TEST_F(Remit835ReaderTest, HeaderPayerAndClaimFields)
{
    // Empty elements keep their places: the two separators before DRG470 leave CLP10 empty and put
    // the code into CLP11.
    const Remit835File f = read(envelope("CLP*A100*1*250*200*30*MC*PCN1*13*1**DRG470~\n"
                                         "NM1*QC*1*WELLBY*ANNA*R***34*555001234~\n"
                                         "NM1*IL*1*WELLBY*TOMAS****MI*W77~\n"
                                         "REF*1L*POLICY9~\n"
                                         "SVC*HC:99213*250*200~\n"
                                         "SVC*HC:80053*0*0~\n"));
    ASSERT_TRUE(f.error.isEmpty()) << f.error.toStdString();
    EXPECT_TRUE(f.warnings.isEmpty()) << f.warnings.join(u'|').toStdString();
    ASSERT_EQ(f.transactions.size(), 1u);
    const Remit835Payer& p = f.transactions[0].payer;
    EXPECT_EQ(p.NAME, u"TALLBROOK MUTUAL");
    EXPECT_EQ(p.ID, u"1999999999"); // TRN03 comes before N104 and REF
    EXPECT_EQ(p.ADD1 + u'|' + p.ADD2 + u'|' + p.CITY + u'|' + p.STATE + u'|' + p.ZIP,
              u"12 QUARRY ROAD|FLOOR 3|OAKHOLLOW|NM|87001");
    EXPECT_EQ(p.MISC5 + u'|' + p.PHONE, u"RHONDA VALE|5055550111");
    // The production date is taken from DTM*405, not from the payment date in BPR, which is two
    // days later.
    EXPECT_EQ(f.productionDate(), u"20260308");
    ASSERT_EQ(f.claims.size(), 1u);
    const Remit835Claim& c = f.claims[0];
    EXPECT_EQ(QStringList({c.CLP01, c.CLP02, c.CLP03, c.CLP04, c.CLP05, c.CLP11}).join(u'|'),
              u"A100|1|250|200|30|DRG470");
    EXPECT_EQ(c.PATIENTNAME, u"WELLBY, ANNA R");
    EXPECT_EQ(c.SSN, u"555001234");
    // An NM109 qualified by 34 is an SSN and goes to that field alone, so the patient number stays
    // empty.
    EXPECT_TRUE(c.PATIENTNUMBER.isEmpty());
    EXPECT_EQ(c.INSUREDNAME, u"WELLBY, TOMAS");
    EXPECT_EQ(c.POLICYNUMBER, u"POLICY9");
    EXPECT_EQ(c.serviceCount, 2);
    EXPECT_TRUE(c.SELECTED);
    EXPECT_TRUE(c.warnings.isEmpty());
}

TEST_F(Remit835ReaderTest, TickRules)
{
    struct Case {
        const char* status;
        const char* charges;
        const char* paid;
        bool ticked;
    };
    // A claim is ticked when its charges and paid amounts differ, and they are compared as text:
    // "100" against "100.00" is a difference and gives a tick, "100" against "100" is not. Status
    // 25 is left unticked even though 80 of 100 was paid.
    const Case cases[] = {
        {"1", "100", "80", true},   {"1", "100", "100", false}, {"1", "100", "100.00", true},
        {"25", "100", "80", false}, {"4", "100", "0", true},    {"2", "0", "0", false},
    };
    QByteArray claims;
    int n = 0;
    for (const Case& c : cases)
        claims += claim("T" + QByteArray::number(++n), c.status, c.charges, c.paid);
    const Remit835File f = read(envelope(claims));
    ASSERT_EQ(f.claims.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(f.claims[i].SELECTED, cases[i].ticked) << "case " << i;
}

TEST_F(Remit835ReaderTest, SsnOrMemberNumber)
{
    // S1 and S2 show the two qualifiers of the patient's NM1 segment, 34 for an SSN and MI for a
    // member number. S3 gets both fields, because a REF*SY segment adds the SSN without displacing
    // the member number.
    const Remit835File f = read(envelope("CLP*S1*1*10*5*0~\nNM1*QC*1*ONE*PAT****34*111223333~\n"
                                         "CLP*S2*1*10*5*0~\nNM1*QC*1*TWO*PAT****MI*MEM2~\n"
                                         "CLP*S3*1*10*5*0~\nNM1*QC*1*THREE*PAT****MI*MEM3~\nREF*SY*444556666~\n"));
    ASSERT_EQ(f.claims.size(), 3u);
    EXPECT_EQ(f.claims[0].SSN + u'/' + f.claims[0].PATIENTNUMBER, u"111223333/");
    EXPECT_EQ(f.claims[1].SSN + u'/' + f.claims[1].PATIENTNUMBER, u"/MEM2");
    EXPECT_EQ(f.claims[2].SSN + u'/' + f.claims[2].PATIENTNUMBER, u"444556666/MEM3");
}

// Every way of laying out the same interchange gives the same claims and details.
TEST_F(Remit835ReaderTest, LayoutsAndDelimitersReadAlike)
{
    using L = Remit835SampleShape::Layout;
    Remit835SampleShape base;
    // Seven claims at three to a transaction give transactions of 3, 3 and 1, so the last one is
    // only partly filled.
    base.claims = 7;
    base.claimsPerTransaction = 3;
    base.servicesPerClaim = 2;
    // The code texts are given here, so the decoded memos do not depend on the shipped tables.
    const Remit835Codes codes{{{QStringLiteral("1"), QStringLiteral("Processed as Primary")}},
                              {{QStringLiteral("M15"), QStringLiteral("Separately billed services")}}};
    // Turns a file into lines of decoded values. Raw bytes are left out of the comparison because
    // they differ between layouts by design; the claims, their ticks, memos, services and
    // adjustment counts must not.
    const auto summary = [&](const Remit835File& f) {
        QStringList lines;
        for (const Remit835Transaction& t : f.transactions)
            lines << t.payer.NAME + u'|' + t.payer.ID + u'|' + t.productionDate;
        for (const Remit835Claim& c : f.claims) {
            // The claim has to be decoded with the raw bytes of the file it was read from.
            const Remit835Detail d = DecodeRemit835Claim(c, f.raw, codes);
            QStringList services;
            for (const Remit835Service& s : d.services)
                services << s.PROCCODE + u'/' + s.LINECHGAMT + u'/' + s.DATESVC + u'/' + s.MEMO;
            lines << QStringList({c.CLP01, c.CLP03, c.CLP04, c.PATIENTNAME, c.SSN, c.PATIENTNUMBER,
                                  QString::number(c.transaction), QString::number(c.SELECTED), d.CLAIMMEMO,
                                  QString::number(d.adjustments.size()), services.join(u';')})
                         .join(u'|');
        }
        lines << f.providerAdjustments;
        return lines;
    };
    // The reference is checked on its own first. Otherwise a fault common to all layouts, such as
    // no claims at all, would make the comparisons below agree.
    const Remit835File reference = read(Remit835Sample(base));
    ASSERT_TRUE(reference.error.isEmpty());
    ASSERT_EQ(reference.claims.size(), 7u);
    ASSERT_EQ(reference.transactions.size(), 3u);
    EXPECT_TRUE(reference.warnings.isEmpty()) << reference.warnings.join(u'|').toStdString();
    const QStringList expected = summary(reference);

    struct Case {
        const char* name;
        L layout;
        int width;
        char element, component, terminator;
    };
    // A width as small as 7 makes line breaks fall inside segments and even inside values, where
    // they have to be dropped. When the line break itself ends the segments, it has to be kept as
    // the terminator. The last two rows change the separators as well, which the reader must learn
    // from the ISA.
    const Case cases[] = {
        {"one line", L::OneLine, 0, '*', ':', '~'},
        {"wrapped at 80", L::Wrapped, 80, '*', ':', '~'},
        {"wrapped at 7", L::Wrapped, 7, '*', ':', '~'},
        {"line break terminator", L::LineTerminated, 0, '*', ':', '~'},
        {"other delimiters", L::SegmentPerLine, 0, '|', '>', '\''},
        {"other delimiters wrapped", L::Wrapped, 80, '+', '\\', '!'},
    };
    for (const Case& c : cases) {
        Remit835SampleShape shape = base;
        shape.layout = c.layout;
        shape.wrapWidth = c.width;
        shape.elementSeparator = c.element;
        shape.componentSeparator = c.component;
        shape.terminator = c.terminator;
        const Remit835File f = read(Remit835Sample(shape));
        EXPECT_TRUE(f.error.isEmpty()) << c.name;
        EXPECT_TRUE(f.warnings.isEmpty()) << c.name << ": " << f.warnings.join(u'|').toStdString();
        EXPECT_EQ(summary(f), expected) << c.name;
    }

    // Streaming without keeping the claims gives the same claims to the sink.
    QStringList streamed;
    Remit835ReadOptions options;
    // With keepClaims off the result holds no claims, so the sink is the only place to get them.
    // It decodes each one during the call, using the bytes it is handed along with it.
    options.keepClaims = false;
    options.sink = [&](const Remit835Claim& c, const QByteArray& raw) {
        streamed << c.CLP01 + u'|' + DecodeRemit835Claim(c, raw, codes).CLAIMMEMO;
    };
    const Remit835File f = read(Remit835Sample(base), options);
    EXPECT_TRUE(f.claims.empty());
    EXPECT_FALSE(f.cancelled);
    ASSERT_EQ(streamed.size(), 7);
    // The last of the seven claims is compared, which shows that the claim and the bytes handed
    // over still match at the end of the read.
    EXPECT_EQ(streamed[6], reference.claims[6].CLP01 + u'|' +
                               DecodeRemit835Claim(reference.claims[6], reference.raw, codes).CLAIMMEMO);
}

TEST_F(Remit835ReaderTest, CancelStopsTheRead)
{
    // The flag is set before the read starts, so no claim is returned. A cancelled read is
    // reported by its own flag and does not raise the warning about a file cut short.
    const bool cancel = true;
    Remit835ReadOptions options;
    options.cancel = &cancel;
    const Remit835File f = read(envelope(claim("C1", "1", "10", "5")), options);
    EXPECT_TRUE(f.cancelled);
    EXPECT_TRUE(f.claims.empty());
    EXPECT_TRUE(f.warnings.isEmpty());
}

TEST_F(Remit835ReaderTest, RefusedFiles)
{
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    // Claim segments without an ISA are not enough, and an ISA that ends too early is refused as
    // well. In the version row only the ISA is changed while the GS still says 005010, so the
    // version in the ISA decides.
    const Case cases[] = {
        {"empty", ""},
        {"no ISA anywhere", "CLP*A1*1*10*5~\nThis is a remittance summary, not a transaction file.\n"},
        {"version 003", envelope(claim("V1", "1", "10", "5"), QByteArray(kIsa).replace("00501", "00301"))},
        {"ISA without its separators", "ISA*00*short~GS*HP~"},
    };
    for (const Case& c : cases) {
        const Remit835File f = read(c.bytes);
        EXPECT_EQ(f.error, kInvalid835Text) << c.name;
        EXPECT_TRUE(f.claims.empty()) << c.name;
    }
    // A file that cannot be opened gets a different text from one that opens but is not a valid
    // remittance.
    EXPECT_EQ(ReadRemit835(dir.filePath(QStringLiteral("missing.835"))).error, kUnreadable835Text);
}

TEST_F(Remit835ReaderTest, TextBeforeTheInterchangeIsSkipped)
{
    const QByteArray body = envelope(claim("P1", "1", "10", "5"));
    // A byte order mark in front and a Ctrl-Z end mark behind are accepted without a warning,
    // unlike the prose below.
    const Remit835File withBom = read("\xEF\xBB\xBF" + body + "\x1A");
    EXPECT_TRUE(withBom.error.isEmpty());
    EXPECT_TRUE(withBom.warnings.isEmpty()) << withBom.warnings.join(u'|').toStdString();
    EXPECT_EQ(withBom.claims.size(), 1u);

    // The prose contains the letters ISA and a separator inside a longer word, so a plain search
    // for "ISA*" would start at the wrong place.
    const Remit835File withProse = read("Remittance from VISA* clearing\r\nBatch 12\r\n" + body);
    EXPECT_TRUE(withProse.error.isEmpty());
    ASSERT_EQ(withProse.claims.size(), 1u);
    EXPECT_EQ(withProse.claims[0].CLP01, u"P1");
    ASSERT_EQ(withProse.warnings.size(), 1);
    EXPECT_TRUE(withProse.warnings[0].contains(u"skipped")) << withProse.warnings[0].toStdString();
}

// Some senders do not pad the ISA's elements to their fixed widths: the delimiters are
// found by counting its separators, not at fixed places.
TEST_F(Remit835ReaderTest, UnpaddedIsa)
{
    // The ISA passed in already uses '|' and '!', so the two replacements change only the segments
    // after it. They must match what the ISA declares.
    const Remit835File f =
        read(envelope(claim("U1", "1", "10", "5"), "ISA|00||00||ZZ|SENDER|ZZ|RECV|260310|1200|^|00501|7|0|P|>!\r\n")
                 .replace("~\n", "!\r\n")
                 .replace('*', '|'));
    ASSERT_TRUE(f.error.isEmpty()) << f.error.toStdString();
    ASSERT_EQ(f.claims.size(), 1u);
    EXPECT_EQ(f.claims[0].CLP01 + u'|' + f.claims[0].PATIENTNAME, u"U1|WELLBY, ANNA R");
    EXPECT_EQ(f.claims[0].componentSeparator, '>');
}

// Two interchanges with their own delimiters, the second with two checks from two payers.
TEST_F(Remit835ReaderTest, SeveralInterchangesAndTransactions)
{
    QByteArray second = envelope(claim("B1", "1", "10", "5"));
    second.replace("ST*835*0001~\n", "");
    // Cuts the interchange before its closing SE, closes the first transaction again and adds a
    // second one with its own check number, date and payer. The GE segment then counts two.
    second = second.left(second.indexOf("SE*")) +
             "SE*20*0001~\nST*835*0002~\nTRN*1*CHK2*1888888888~\n"
             "DTM*405*20260309~\nN1*PR*HOLLOWAY CARE~\nLX*1~\n" +
             claim("B2", "1", "10", "5") + "SE*8*0002~\nGE*2*7~\nIEA*1*000000007~\n";
    second.insert(second.indexOf("BPR"), "ST*835*0001~\n");
    // The delimiters are exchanged last, so all the pieces above can be written with the usual
    // ones.
    second.replace('*', '|').replace('~', '\'').replace(':', '>');
    const QByteArray file = envelope(claim("A1", "1", "10", "5")) + "\r\n" + second;
    const Remit835File f = read(file);
    ASSERT_TRUE(f.error.isEmpty());
    EXPECT_TRUE(f.warnings.isEmpty()) << f.warnings.join(u'|').toStdString();
    ASSERT_EQ(f.transactions.size(), 3u);
    ASSERT_EQ(f.claims.size(), 3u);
    EXPECT_EQ(f.claims[1].CLP01 + u'|' + f.claims[1].PATIENTNAME, u"B1|WELLBY, ANNA R");
    // The transaction number is an index into f.transactions that starts at 0 and runs on across
    // interchanges: A1 has 0, B1 has 1 and B2 has 2.
    EXPECT_EQ(f.claims[2].transaction, 2);
    EXPECT_EQ(f.transactions[2].payer.NAME + u'|' + f.transactions[2].payer.ID + u'|' +
                  f.transactions[2].productionDate,
              u"HOLLOWAY CARE|1888888888|20260309");
    // Three transactions give two names, because a payer that occurs again is listed once.
    EXPECT_EQ(f.payerNames(), u"TALLBROOK MUTUAL; HOLLOWAY CARE");
}

TEST_F(Remit835ReaderTest, ReversalAndCorrection)
{
    // The first two claims share a number, so the reversal (status 22) is paired with its
    // correction. It loses its tick although -100 and -80 differ, and the correction keeps its
    // own. R2 has no partner and is unticked because -50 equals -50.
    const Remit835File f = read(envelope("CLP*R1*22*-100*-80*0~\nNM1*QC*1*A*B~\n"
                                         "CLP*R1*1*100*90*0~\nNM1*QC*1*A*B~\n"
                                         "CLP*R2*22*-50*-50*0~\nNM1*QC*1*C*D~\n"));
    ASSERT_EQ(f.claims.size(), 3u);
    EXPECT_FALSE(f.claims[0].SELECTED);
    EXPECT_TRUE(f.claims[0].warnings.join(u' ').contains(u"correction follows"));
    EXPECT_TRUE(f.claims[1].SELECTED);
    EXPECT_TRUE(f.claims[1].warnings.join(u' ').contains(u"Corrects"));
    // Without a correction the reversal keeps the usual tick rule and says so.
    EXPECT_FALSE(f.claims[2].SELECTED);
    EXPECT_TRUE(f.claims[2].warnings.join(u' ').contains(u"without a correction"));
}

TEST_F(Remit835ReaderTest, FileCutShort)
{
    const QByteArray whole =
        envelope(claim("K1", "1", "10", "5") + claim("K2", "1", "20", "5") + "SVC*HC:99213*20*5~\nCAS*CO*45*15~\n");
    // Adding 7 keeps exactly "CAS*CO*", so the file breaks off in the middle of a segment. The SVC
    // before it is complete and still counts as a service.
    const Remit835File f = read(whole.left(whole.indexOf("CAS*CO*45") + 7));
    ASSERT_TRUE(f.error.isEmpty());
    ASSERT_EQ(f.claims.size(), 2u);
    EXPECT_TRUE(f.claims[0].SELECTED);
    // Charges of 20 against 5 paid would normally give a tick; it is withdrawn because more of
    // this claim may have been lost. K1 is followed by another claim, so it is known to be whole.
    EXPECT_FALSE(f.claims[1].SELECTED);
    EXPECT_EQ(f.claims[1].serviceCount, 1);
    ASSERT_EQ(f.warnings.size(), 1);
    EXPECT_EQ(f.warnings[0], u"The file ends without its closing SE, GE and IEA segments; it may have been cut "
                             u"short. Its last segment, \"CAS*CO*\", is incomplete and was left out. The last claim "
                             u"read, K2, may be incomplete and is not ticked.");
}

TEST_F(Remit835ReaderTest, ProviderAdjustmentsForTheLog)
{
    QByteArray file = envelope(claim("L1", "1", "10", "5"));
    // One PLB segment carries several pairs of reason and amount, and each pair becomes a log
    // line. "WO:INV77" splits into reason and reference, while "L6" has no reference and leaves
    // that column empty but quoted.
    file.insert(file.indexOf("SE*"), "PLB*1234567893*20261231*WO:INV77*-15.5*L6*2.25~\n");
    const Remit835File f = read(file);
    EXPECT_EQ(f.providerAdjustments,
              QStringList({QStringLiteral("Provider Adjustment,\"1234567893\",\"%1\",\"WO\",\"INV77\",\"-15.5\"")
                               .arg(DisplayDate(QDate(2026, 12, 31))),
                           QStringLiteral("Provider Adjustment,\"1234567893\",\"%1\",\"L6\",\"\",\"2.25\"")
                               .arg(DisplayDate(QDate(2026, 12, 31)))}));
}

TEST_F(Remit835ReaderTest, OddSegments)
{
    QByteArray manyElements = "NM1*QC*1*MARLOWE*JUNE";
    // The counter takes the segment name as 1, so 9 fills NM108 with the qualifier and 10 fills
    // NM109 with the member number. The remaining elements are empty, up to 39 in all, and must
    // not disturb the ones that are used.
    for (int i = 6; i <= 40; ++i)
        manyElements += i == 9 ? "*MI" : i == 10 ? "*M42" : "*";
    const QByteArray longRef = "REF*EA*" + QByteArray(120, 'R') + "~\n";
    const QByteArray longNumber = QByteArray(60, '7');
    const Remit835File f = read(envelope("CLP*N1*1*10*5*0~\n" + manyElements + "~\n" + longRef +
                                         "CLP*N2*1*10*5*0~\nNM1*IL*1*INSURED*ONLY~\n"
                                         "CLP*" +
                                         longNumber + "*1*10*5*0~\nNM1*QC*1*X*Y~\n"));
    ASSERT_EQ(f.claims.size(), 3u);
    EXPECT_EQ(f.claims[0].PATIENTNAME + u'|' + f.claims[0].PATIENTNUMBER, u"MARLOWE, JUNE|M42");
    EXPECT_TRUE(f.claims[0].warnings.isEmpty());
    // Empty code tables are allowed. The memo line checked next comes from a REF segment and needs
    // no lookup, and its 120 characters are kept whole.
    const Remit835Detail d = DecodeRemit835Claim(f.claims[0], f.raw, {});
    EXPECT_TRUE(d.CLAIMMEMO.contains(QStringLiteral("Medical Record ID#: ") + QString(120, u'R')));

    EXPECT_TRUE(f.claims[1].PATIENTNAME.isEmpty());
    EXPECT_EQ(f.claims[1].warnings, QStringList{u"The claim names no patient (no NM1*QC segment)."_qs});

    // A claim number is cut to 50 characters. The warning quotes all 60, so the full number is not
    // lost to the user.
    EXPECT_EQ(f.claims[2].CLP01, QString(50, u'7'));
    ASSERT_EQ(f.claims[2].warnings.size(), 1);
    EXPECT_TRUE(f.claims[2].warnings[0].startsWith(QStringLiteral("The claim number ") + QString(60, u'7')));
}

// The memos and detail rows of one claim with every kind of segment the claim loops know.
TEST_F(Remit835ReaderTest, ClaimDetails)
{
    const Remit835File f = read(envelope("CLP*D1*4*300*0*25*12*PCN9*11*1***1.25*0.5~\n"
                                         "CAS*CO*45*200**96*50*2~\n"
                                         "NM1*QC*1*FENWICK*ODA~\n"
                                         "MIA*3***1200*MA01~\n"
                                         "MOA**55.5*MA15~\n"
                                         "REF*EA*MR881~\nREF*1L*GRP5~\nREF*G1*AUTH3~\n"
                                         "DTM*232*20260105~\nDTM*050*20260201~\nDTM*999*20260202~\n"
                                         "PER*CX*ELLA PRAIT*EM*ella@example.test~\n"
                                         "AMT*AU*300~\n"
                                         "SVC*HC:99213:25:59:::ADDED DESC*200*0*0450*2*HC:99212*1~\n"
                                         "DTM*150*20260105~\nDTM*151*20260107~\n"
                                         "CAS*CO*45*150~\nCAS*PR*1*50~\n"
                                         "REF*6R*CTRL1~\nAMT*B6*50~\nQTY*ZK*3~\n"
                                         "LQ*HE*M15~\nLQ*HE*ZZ99~\nLQ*RX*M15~\n"
                                         "SVC*NU:0450*100*0~\nDTM*472*20260106~\n"));
    ASSERT_EQ(f.claims.size(), 1u);
    const Remit835Codes codes{{{QStringLiteral("4"), QStringLiteral("Denied")}},
                              {{QStringLiteral("M15"), QStringLiteral("Separately billed services.")}}};
    const Remit835Detail d = DecodeRemit835Claim(f.claims[0], f.raw, codes);
    const QString date = DisplayDate(QDate(2026, 1, 5));
    // Sections come in a fixed order with a blank line between them, and a section without lines
    // is left out together with its heading. REF*1L, DTM*999 and AMT*AU from the input leave no
    // line here.
    EXPECT_EQ(d.CLAIMMEMO, QStringLiteral("[ADDITIONAL CLAIM INFO]\r\n"
                                          "Claim Status: Denied\r\n"
                                          "Claim Filing Indicator Code: 12\r\n"
                                          "Payer Claim Control Number: PCN9\r\n"
                                          "Facility Code Value: 11\r\n"
                                          "Claim Frequency Code: 1\r\n"
                                          "DRG Weight: 1.25\r\n"
                                          "Discharge Fraction: 0.5\r\n"
                                          "\r\n[MEDICARE INPATIENT ADJUDICATION]\r\n"
                                          "Covered Days: 3\r\n"
                                          "Claim DRG Amount: 1200\r\n"
                                          "Remark Code: MA01\r\n"
                                          "\r\n[MEDICARE OUTPATIENT ADJUDICATION]\r\n"
                                          "Claim HCPCS Payable Amount: 55.5\r\n"
                                          "Remark Code: MA15\r\n"
                                          "\r\n[REFERENCE INFORMATION]\r\n"
                                          "Medical Record ID#: MR881\r\n"
                                          "Prior Authorization: AUTH3\r\n"
                                          "\r\n[DATES]\r\n"
                                          "Claim Statement Period Start: %1\r\n"
                                          "Claim Received Date: %2\r\n"
                                          "\r\n[CLAIM PAYER CONTACT INFO]\r\n"
                                          "Claim Contact: ELLA PRAIT - Email=ella@example.test")
                               .arg(date, DisplayDate(QDate(2026, 2, 1))));
    ASSERT_EQ(d.services.size(), 2u);
    const Remit835Service& s = d.services[0];
    // The procedure is a composite: qualifier, code, four modifiers and a description. The two
    // empty modifiers keep their places, so the description is not mistaken for a modifier.
    // DATESVC at the end is empty because the line has a date range.
    EXPECT_EQ(QStringList({s.SVCIDQUALIFIER, s.PROCCODE, s.MOD[0], s.MOD[1], s.MOD[2], s.MOD[3], s.PROCCODEDESC,
                           s.LINECHGAMT, s.LINEPAYAMT, s.NUBCCODE, s.UNITOFSVCPAID, s.ORGSVCIDQUALIFIER, s.ORGPROCCODE,
                           s.ORGUNITOFSVC, s.DATESVCSTART, s.DATESVCEND, s.DATESVC})
                  .join(u'|'),
              u"HC|99213|25|59|||ADDED DESC|200|0|0450|2|HC|99212|1|20260105|20260107|");
    // M15 under the qualifier HE gives its text once. The code ZZ99, which is not in the table,
    // and the RX segment add nothing.
    EXPECT_EQ(s.MEMO, u"[REFERENCE INFORMATION]\r\nProvider Control Number: CTRL1\r\n"
                      u"\r\n[SUPPLEMENTAL AMOUNTS]\r\nAllowed - Actual: 50\r\n"
                      u"\r\n[SUPPLEMENTAL QUANTITIES]\r\nMcare/Mcaid Pmt Mandate - Cat 1: 3\r\n"
                      u"\r\n[REMARK CODES]\r\nSeparately billed services.");
    EXPECT_EQ(d.services[1].number, 2);
    EXPECT_EQ(d.services[1].DATESVC, u"20260106");
    EXPECT_TRUE(d.services[1].MEMO.isEmpty());
    ASSERT_EQ(d.adjustments.size(), 3u);
    // Service 0 marks an adjustment of the claim itself; service lines are numbered from 1.
    EXPECT_EQ(d.adjustments[0].service, 0);
    // The first entry is the group code, followed by threes of reason, amount and quantity. The
    // empty quantity after 200 is kept, so the second reason, 96, stays in its place.
    EXPECT_EQ(QStringList(d.adjustments[0].CAS.begin(), d.adjustments[0].CAS.begin() + 7).join(u'|'),
              u"CO|45|200||96|50|2");
    EXPECT_EQ(d.adjustments[2].service, 1);
    EXPECT_EQ(d.adjustments[2].CAS[0] + d.adjustments[2].CAS[1], u"PR1");
}

} // namespace
