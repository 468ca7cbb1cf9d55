#include "core/settings/ini_file.h"
#include "support/qt_print.h"
#include "support/write_fault.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace qvr;

namespace {

class IniFileTest : public ::testing::Test {
protected:
    QTemporaryDir m_dir;
    QString path(const QString& name = QStringLiteral("test.cfg")) const { return m_dir.filePath(name); }

    void writeBytes(const QByteArray& bytes, const QString& name = QStringLiteral("test.cfg")) const
    {
        QFile file(path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    QByteArray bytes(const QString& name = QStringLiteral("test.cfg")) const
    {
        QFile file(path(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
    }
    QStringList files() const { return QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden); }
};

TEST_F(IniFileTest, WritesKeepEverythingElseInPlace)
{
    writeBytes("; settings of one user\n"
               "[Settings]\n"
               "Toolbar=1\n"
               "; a comment inside\n"
               "Unknown = kept as written \n"
               "\n"
               "[Screens]\n"
               "MainForm=0,3,-1,-1,-1,-1,10,10,800,600\n");
    IniFile ini(path());
    ASSERT_TRUE(ini.writeString("SETTINGS", "toolbar", "0")); // matched without case
    ASSERT_TRUE(ini.writeString("settings", "GroupList", "1"));
    ASSERT_TRUE(ini.writeString("OpenAccounts", "LastOpenGroup", "Sample"));
    EXPECT_EQ(bytes(), "; settings of one user\n"
                       "[Settings]\n"
                       "Toolbar=0\n"
                       "; a comment inside\n"
                       "Unknown = kept as written \n"
                       "GroupList=1\n"
                       "\n"
                       "[Screens]\n"
                       "MainForm=0,3,-1,-1,-1,-1,10,10,800,600\n"
                       "\n"
                       "[OpenAccounts]\n"
                       "LastOpenGroup=Sample\n");
}

TEST_F(IniFileTest, ReadsWithThePrivateProfileRules)
{
    writeBytes("[Values]\n"
               "Padded =   some text   \n"
               "Quoted=\"  inside  \"\n"
               "Single='x'\n"
               "Mismatched=\"x'\n"
               "Empty=\n"
               "Dup=first\n"
               "dup=second\n"
               "Number= 42\n"
               "Hex=$10\n"
               "Trailing=12abc\n"
               "Two=2\n"
               "Zero=0\n"
               "Comma=1,5\n"
               "[values]\n"
               "Later=from the second section\n");
    const IniFile ini(path());
    EXPECT_EQ(ini.readString("VALUES", "padded"), "some text");
    EXPECT_EQ(ini.readString("Values", "Quoted"), "  inside  ");
    EXPECT_EQ(ini.readString("Values", "Single"), "x");
    EXPECT_EQ(ini.readString("Values", "Mismatched"), "\"x'");
    EXPECT_EQ(ini.readString("Values", "Empty", "default"), ""); // present but empty is not missing
    EXPECT_EQ(ini.readString("Values", "Missing", "default"), "default");
    EXPECT_EQ(ini.readString("Values", "Dup"), "first");
    EXPECT_EQ(ini.readString("Values", "Later", "default"), "default"); // only the first section counts
    EXPECT_EQ(ini.readInt("Values", "Number", -1), 42);
    EXPECT_EQ(ini.readInt("Values", "Hex", -1), 16);
    EXPECT_EQ(ini.readInt("Values", "Trailing", -1), -1);
    EXPECT_EQ(ini.readInt("Values", "Empty", -1), -1);
    EXPECT_TRUE(ini.readBool("Values", "Two", false));
    EXPECT_FALSE(ini.readBool("Values", "Zero", true));
    EXPECT_TRUE(ini.readBool("Values", "Padded", true));
    EXPECT_FALSE(ini.readBool("Values", "Padded", false));
    EXPECT_DOUBLE_EQ(ini.readDouble("Values", "Comma", 0), 1.5);
    EXPECT_DOUBLE_EQ(ini.readDouble("Values", "Padded", 7.25), 7.25);
    EXPECT_EQ(ini.sections(), QStringList({"Values"}));
    EXPECT_EQ(ini.keys("values").mid(0, 6), QStringList({"Padded", "Quoted", "Single", "Mismatched", "Empty", "Dup"}));
}

TEST_F(IniFileTest, ValuesComeBackAsWritten)
{
    IniFile ini(path());
    for (const QString& value :
         {QString(" padded "), QString("\"quoted\""), QString("'x'"), QString("a=b;c"), QString("José"), QString()}) {
        ASSERT_TRUE(ini.writeString("S", "K", value));
        EXPECT_EQ(ini.readString("S", "K", "missing"), value);
    }
    ASSERT_TRUE(ini.writeBool("S", "B", true));
    ASSERT_TRUE(ini.writeDouble("S", "D", 45292.512345678));
    EXPECT_EQ(ini.readString("S", "B"), "1");
    EXPECT_DOUBLE_EQ(ini.readDouble("S", "D", 0), 45292.512345678);

    const QByteArray before = bytes();
    QString error;
    EXPECT_FALSE(ini.writeString("S", "K", "two\nlines", &error));
    EXPECT_FALSE(ini.writeString("S", "bad=key", "x"));
    EXPECT_FALSE(ini.writeString("bad]section", "K", "x"));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(bytes(), before);
}

TEST_F(IniFileTest, DeletesListsAndReplacesSections)
{
    writeBytes("[A]\nx=1\ny=2\nX=3\n\n[B]\nz=1\n\n[C]\nw=1\n");
    IniFile ini(path());
    ASSERT_TRUE(ini.deleteKey("a", "X"));
    EXPECT_FALSE(ini.valueExists("A", "x")); // the duplicate does not surface
    EXPECT_EQ(ini.readSection("A"), QList<IniEntry>({{"y", "2"}}));
    ASSERT_TRUE(ini.deleteSection("b"));
    EXPECT_EQ(ini.sections(), QStringList({"A", "C"}));
    ASSERT_TRUE(ini.writeSection("a", {{"Col1", "ACTNUMBER;10;Account"}, {"Col2", "PATNAME;30;Name"}}));
    EXPECT_EQ(bytes(), "[A]\nCol1=ACTNUMBER;10;Account\nCol2=PATNAME;30;Name\n\n[C]\nw=1\n");
    EXPECT_TRUE(ini.deleteKey("Nowhere", "k")); // nothing to do is not a failure
    EXPECT_TRUE(ini.keys("Nowhere").isEmpty());
}

TEST_F(IniFileTest, SectionNamesWithBlanksFindTheirSection)
{
    writeBytes("[Grid]\n"
               "; widths set by hand\n"
               "Col1=A;10\n"
               "not a key line\n"
               "Col2=B;20\n"
               "\n"
               "[Other]\n"
               "x=1\n"
               "[ grid ]\n"
               "; from an older version\n"
               "Col9=Z;1\n");
    IniFile ini(path());
    ASSERT_TRUE(ini.writeString(" Grid ", "Col3", "C;5"));
    ASSERT_TRUE(ini.writeString(" New ", "K", "1"));
    ASSERT_TRUE(ini.writeString("New\t", "K", "2"));
    EXPECT_EQ(ini.readString("  grid", "Col3"), "C;5");
    EXPECT_EQ(ini.readString("new", "K"), "2");
    EXPECT_TRUE(ini.sectionExists(" NEW "));
    EXPECT_EQ(ini.sections(), QStringList({"Grid", "Other", "New"}));

    // A layout saved as a whole replaces the keys and leaves the rest of the section.
    ASSERT_TRUE(ini.writeSection(" GRID ", {{"Col1", "B;20"}, {"Col2", "A;10"}}));
    EXPECT_EQ(bytes(), "[Grid]\n"
                       "; widths set by hand\n"
                       "Col1=B;20\n"
                       "Col2=A;10\n"
                       "not a key line\n"
                       "\n"
                       "[Other]\n"
                       "x=1\n"
                       "[ grid ]\n"
                       "; from an older version\n"
                       "\n"
                       "[New]\n"
                       "K=2\n");
    ASSERT_TRUE(ini.writeSection("Grid", {{"Col1", "B;20"}, {"Col2", "A;10"}}));
    ASSERT_TRUE(ini.writeSection("Other", {}));
    ASSERT_TRUE(ini.writeSection("Other", {{"y", "2"}}));
    ASSERT_TRUE(ini.deleteSection(" new"));
    EXPECT_EQ(bytes(), "[Grid]\n"
                       "; widths set by hand\n"
                       "Col1=B;20\n"
                       "Col2=A;10\n"
                       "not a key line\n"
                       "\n"
                       "[Other]\n"
                       "y=2\n"
                       "[ grid ]\n"
                       "; from an older version\n"
                       "\n");
}

TEST_F(IniFileTest, EveryCallSeesTheFileAsItIsNow)
{
    IniFile first(path());
    const IniFile second(path());
    EXPECT_EQ(second.readInt("S", "K", 5), 5); // missing file gives defaults
    ASSERT_TRUE(first.writeInt("S", "K", 6));
    EXPECT_EQ(second.readInt("S", "K", 5), 6);
    writeBytes("[S]\nK=7\n"); // changed behind its back, as by another workstation
    EXPECT_EQ(first.readInt("S", "K", 5), 7);
}

TEST_F(IniFileTest, FailedWriteLeavesTheOldFileWhole)
{
    const QByteArray old = "[Settings]\nToolbar=1\nGroupList=1\nLastBackup=3\n";
    writeBytes(old);
    IniFile ini(path());
    QString error;
    bool written = true;
    {
        test::FileSizeLimit limit(20); // the disk fills up part-way through the write
        written = ini.writeString("Settings", "LastBackupLocation", "/srv/backups/quorvane", &error);
    }
    EXPECT_FALSE(written);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(bytes(), old);
    EXPECT_EQ(files(), QStringList({"test.cfg"})); // no temporary file left behind

    IniFile nowhere(path("no-such-folder/user.cfg"));
    EXPECT_FALSE(nowhere.writeBool("Settings", "Toolbar", true));
    EXPECT_FALSE(QFileInfo::exists(path("no-such-folder")));
}

TEST_F(IniFileTest, KeepsLineEndingsAndEncoding)
{
    const struct {
        const char* what;
        QByteArray before;
        QByteArray after;
    } cases[] = {
        {"crlf", "[S]\r\nA=1\r\n", "[S]\r\nA=1\r\nB=Jos\xc3\xa9\r\n"},
        {"lf", "[S]\nA=1\n", "[S]\nA=1\nB=Jos\xc3\xa9\n"},
        {"latin-1", "[S]\nA=Gr\xfc\xdf\n", "[S]\nA=Gr\xfc\xdf\nB=Jos\xe9\n"},
        {"utf-8 with bom", "\xef\xbb\xbf[S]\nA=1\n", "\xef\xbb\xbf[S]\nA=1\nB=Jos\xc3\xa9\n"},
        {"no final newline", "[S]\r\nA=1", "[S]\r\nA=1\r\nB=Jos\xc3\xa9\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeBytes(c.before);
        IniFile ini(path());
        ASSERT_TRUE(ini.writeString("S", "B", QStringLiteral("José")));
        EXPECT_EQ(bytes(), c.after);
        EXPECT_EQ(ini.readString("S", "B"), QStringLiteral("José"));
    }
    writeBytes("[S]\nA=Gr\xfc\xdf\n");
    EXPECT_EQ(IniFile(path()).readString("S", "A"), QStringLiteral("Grüß"));
}

// Hand edits and older versions leave files whose lines differ in encoding. Each line
// reads in its own, and a write changes no byte of the lines it leaves alone.
TEST_F(IniFileTest, EachLineKeepsItsOwnEncoding)
{
    const QByteArray head = "[S]\r\n";
    const QByteArray tail = "Other=\xC3\xA9t\xC3\xA9\n"
                            "Quote=\x93hi\x94 \x80"
                            "1\r\n";
    writeBytes(head + "Name=caf\xE9\r\n" + tail);
    const IniFile ini(path());
    EXPECT_EQ(ini.readString("S", "Name"), QStringLiteral("café"));
    EXPECT_EQ(ini.readString("S", "Other"), QStringLiteral("été"));
    EXPECT_EQ(ini.readString("S", "Quote"), QStringLiteral("“hi” €1"));

    const struct {
        const char* what;
        QString value;
        QByteArray line;
    } cases[] = {
        {"fits the code page", QStringLiteral("crème €"), "Name=cr\xE8me \x80\r\n"},
        {"does not fit it", QStringLiteral("Łódź"),
         "Name=\xC5\x81\xC3\xB3"
         "d\xC5\xBA\r\n"},
        {"its bytes would read as UTF-8", QStringLiteral("Ã©"), "Name=\xC3\x83\xC2\xA9\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeBytes(head + "Name=caf\xE9\r\n" + tail);
        IniFile writer(path());
        ASSERT_TRUE(writer.writeString("s", "name", c.value));
        EXPECT_EQ(bytes(), head + c.line + tail);
        EXPECT_EQ(writer.readString("S", "Name"), c.value);
        EXPECT_EQ(writer.readString("S", "Other"), QStringLiteral("été"));
    }
}

TEST_F(IniFileTest, FindsFilesByNameWithoutCaseAndBareNamesInTheUserFolder)
{
    writeBytes("[Status]\nProgramVersion=7.50\n", "qvrglobal.CFG");
    IniFile global(path("QVRGlobal.cfg"));
    EXPECT_EQ(global.readString("Status", "ProgramVersion"), "7.50");
    ASSERT_TRUE(global.writeString("Status", "ProgramVersion", "7.51"));
    EXPECT_EQ(files(), QStringList({"qvrglobal.CFG"}));

    const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", path("config").toUtf8());
    IniFile bare("QVR.INI");
    const bool written = bare.writeString("Screens", "FrmAddKeyword", "0,1,-1,-1,-1,-1,1,2,3,4");
    const QString resolved = bare.path();
    if (oldConfig.isEmpty())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", oldConfig);
    EXPECT_TRUE(written);
    EXPECT_EQ(resolved, path("config/Quorvane/QVR.INI"));
    EXPECT_TRUE(QFileInfo::exists(resolved));
}

} // namespace
