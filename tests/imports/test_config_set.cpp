#include "imports/config_set.h"
#include "imports/field_vocabulary.h"

#include "support/data_folder.h"

#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace qvr;

namespace {

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

} // namespace

TEST(ConfigSet, MissingFileGivesDefaults)
{
    QTemporaryDir dir;
    const ConfigSet set = LoadConfigSet(dir.filePath(QStringLiteral("none.SET")));
    EXPECT_EQ(set.Database, 0);
    EXPECT_EQ(set.Overwrite, 1);
    EXPECT_EQ(set.FieldDelimiter, u",");
    EXPECT_EQ(set.separator(), u',');
    EXPECT_EQ(set.qualifier(), QChar(u'"'));
    EXPECT_FALSE(set.HeaderRow);
    EXPECT_EQ(set.GroupName, u"Working");
    EXPECT_TRUE(set.Fields.isEmpty());
    EXPECT_FALSE(HasRequiredField(set));
}

// What another program or an older version wrote into the file stays: unknown keys,
// comments and sections, in their places.
TEST(ConfigSet, RoundTripKeepsUnknownKeysAndComments)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Hospital.SET"));
    writeAll(path, "; exported from the billing system\r\n"
                   "[Settings]\r\n"
                   "Database=0\r\n"
                   "Vendor=Acme Billing\r\n"
                   "FieldDelimiter=Tab\r\n"
                   "FieldQualifier=None\r\n"
                   "HeaderRow=1\r\n"
                   "[Fields]\r\n"
                   "; columns of the nightly file\r\n"
                   "Field1=Account Number,1,10,A100\r\n"
                   "Field2=Patient Name,11,40,SMITH, JOHN\r\n"
                   "Field3=\r\n"
                   "Extra=kept\r\n"
                   "[Other]\r\n"
                   "Key=value\r\n");
    ConfigSet set = LoadConfigSet(path);
    EXPECT_EQ(set.separator(), u'\t');
    EXPECT_FALSE(set.qualifier().has_value());
    EXPECT_TRUE(set.HeaderRow);
    ASSERT_EQ(set.Fields.size(), 2);
    EXPECT_EQ(FieldEntrySample(set.Fields[1]), u"SMITH, JOHN");
    EXPECT_TRUE(HasRequiredField(set));

    set.Overwrite = 3;
    set.GroupName = QStringLiteral("Denials 2026");
    ASSERT_TRUE(SaveConfigSetSettings(path, set));
    ASSERT_TRUE(SaveConfigSetFields(path, {set.Fields[0]}));

    const QByteArray text = readAll(path);
    for (const char* kept : {"; exported from the billing system", "Vendor=Acme Billing",
                             "; columns of the nightly file", "Extra=kept", "[Other]", "Key=value"})
        EXPECT_TRUE(text.contains(kept)) << kept << "\n" << text.constData();
    const ConfigSet again = LoadConfigSet(path);
    EXPECT_EQ(again.Overwrite, 3);
    EXPECT_EQ(again.GroupName, u"Denials 2026");
    EXPECT_EQ(again.Fields, QStringList{QStringLiteral("Account Number,1,10,A100")});
    // A shorter list over a longer one: every key after it is there and empty.
    EXPECT_TRUE(text.contains("Field2=\r\n"));
    EXPECT_TRUE(text.contains("Field95=\r\n"));
}

TEST(ConfigSet, NinetyFiveEntriesSurviveAndStopAtTheFirstGap)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Full.SET"));
    QStringList entries;
    for (const ImportTarget& t : AccountImportTargets())
        entries.append(MakeFieldEntry(t.name, entries.size() * 3 + 1, entries.size() * 3 + 3, QString()));
    ASSERT_EQ(entries.size(), 95);
    ASSERT_TRUE(SaveConfigSetFields(path, entries));
    EXPECT_EQ(LoadConfigSet(path).Fields, entries);

    QStringList tooMany = entries;
    tooMany.append(QStringLiteral("Blank Field 1,0,0,"));
    QString error;
    EXPECT_FALSE(SaveConfigSetFields(path, tooMany, &error));
    EXPECT_FALSE(error.isEmpty());

    // The import reads up to the first empty entry.
    writeAll(path, "[Fields]\nField1=Account Number,0,0,\nField2=\nField3=Patient Name,0,0,\n");
    EXPECT_EQ(LoadConfigSet(path).Fields.size(), 1);
}

TEST(ConfigSet, FieldEntryParts)
{
    const QString entry = QStringLiteral("Total Charges,12x,20,$1,234.50");
    EXPECT_EQ(FieldEntryName(entry), u"Total Charges");
    EXPECT_EQ(FieldEntryStart(entry), 12);
    EXPECT_EQ(FieldEntryEnd(entry), 20);
    EXPECT_EQ(FieldEntryPart(entry, 4), u"$1");
    EXPECT_EQ(FieldEntrySample(entry), u"$1,234.50");
    EXPECT_EQ(FieldEntryPart(entry, 6), u"");
    EXPECT_EQ(FieldEntryStart(QStringLiteral("Claim Number")), 0);
    EXPECT_EQ(FieldEntryStart(QStringLiteral("Claim Number,abc,")), 0);
}

TEST(FieldVocabulary, ListsAreCompleteAndDistinct)
{
    EXPECT_EQ(AccountImportTargets().size(), 95u);
    EXPECT_EQ(NoteImportTargets().size(), 14u);
    const QStringList names = ImportFieldNames(false);
    EXPECT_EQ(QSet<QString>(names.begin(), names.end()).size(), 95);
    const ImportTarget* payer = FindImportTarget(QStringLiteral("Insurance Policy 2 Payer ID"), false);
    ASSERT_NE(payer, nullptr);
    EXPECT_EQ(payer->field, u"POLICY2CAR");
    const ImportTarget* fax = FindImportTarget(QStringLiteral("Insurance Policy 3 Fax"), false);
    ASSERT_NE(fax, nullptr);
    EXPECT_EQ(fax->buffer, int(LineBuffer::PayerId) + 2 * kPolicyStride + 5);
    EXPECT_EQ(FindImportTarget(QStringLiteral("User Defined On/Off Field 3"), false)->field, u"BOOL3");
    EXPECT_EQ(FindImportTarget(QStringLiteral("Note Detail"), false), nullptr);
    EXPECT_EQ(FindImportTarget(QStringLiteral("Note Detail"), true)->kind, TargetKind::NoteDetail);
    EXPECT_TRUE(IsPlaceholderName(QStringLiteral("Blank Field 7")));
}

TEST(ImportWizardState, DefaultsAndRoundTrip)
{
    test::TestDataFolder folder;
    ImportWizardState s = LoadImportWizardState(folder.connection());
    EXPECT_EQ(s.ImportType, ImportWizardState::Ansi835);
    EXPECT_EQ(s.ConfigSet, folder.file(QStringLiteral("ImportExport/AccountImport.set")));

    s.ImportType = ImportWizardState::TextFile;
    s.ConfigSet = QStringLiteral("/sets/Nightly.SET");
    s.FileName835 = QStringLiteral("/x/remit.835");
    s.LastClaimNumber = 4711;
    ASSERT_TRUE(SaveImportWizardState(folder.connection(), s));
    const ImportWizardState back = LoadImportWizardState(folder.connection());
    EXPECT_EQ(back.ImportType, ImportWizardState::TextFile);
    EXPECT_EQ(back.ConfigSet, u"/sets/Nightly.SET");
    EXPECT_EQ(back.LastClaimNumber, 4711);
    // The 835 file is remembered only while that kind is chosen.
    EXPECT_TRUE(back.FileName835.isEmpty());
}

// A new data folder gets the shipped sets, which the wizard's default names and which
// import as they stand; a set the office changed is kept.
TEST(ImportWizardState, ShippedSetsAreInstalledOnceAndUsable)
{
    test::TestDataFolder folder;
    ASSERT_TRUE(InstallDefaultConfigSets(folder.connection()));
    const ConfigSet accounts = LoadConfigSet(LoadImportWizardState(folder.connection()).ConfigSet);
    EXPECT_FALSE(accounts.isNotes());
    EXPECT_TRUE(HasRequiredField(accounts));
    for (const QString& entry : accounts.Fields)
        EXPECT_NE(FindImportTarget(FieldEntryName(entry), false), nullptr) << entry.toStdString();
    const ConfigSet notes = LoadConfigSet(folder.file(QStringLiteral("ImportExport/NoteImport.set")));
    EXPECT_TRUE(notes.isNotes());
    EXPECT_TRUE(HasRequiredField(notes));

    const QString path = folder.file(QStringLiteral("ImportExport/AccountImport.set"));
    ASSERT_TRUE(SaveConfigSetFields(path, {QStringLiteral("Account Number,0,0,")}));
    ASSERT_TRUE(InstallDefaultConfigSets(folder.connection()));
    EXPECT_EQ(LoadConfigSet(path).Fields, QStringList{QStringLiteral("Account Number,0,0,")});
}
