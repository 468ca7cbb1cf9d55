// The Government Agency Information window and its links: the shipped agency texts, the
// entity list, one-click links through the Internet shortcut file (and the links that are
// refused), and editing with F2.
#include "admin/ui/govt_info.h"
#include "admin/link_shortcut.h"

#include "core/settings/ini_file.h"
#include "core/settings/settings.h"
#include "core/storage/table_files.h"
#include "richtext/rtf_reader.h"
#include "richtext/ui/rich_text_box.h"
#include "support/data_folder.h"
#include "support/recording_desktop.h"
#include "support/scripted_messages.h"

#include <QComboBox>
#include <QDir>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QToolBar>
#include <gtest/gtest.h>

#include <memory>

using namespace qvr;
using namespace qvr::test;

namespace {

QString agenciesFile(TestDataFolder& data)
{
    return data.file(QStringLiteral("Agencies.adt"));
}

// The agencies as sqlite3 would list them in AGENCY order (the file made first when new).
QStringList agencyNames(TestDataFolder& data)
{
    Table agencies(&data.connection());
    EXPECT_TRUE(OpenAgencies(agencies));
    agencies.close();
    return sqlValue(
               agenciesFile(data),
               QStringLiteral("SELECT group_concat(AGENCY, '|') FROM (SELECT AGENCY FROM Agencies ORDER BY AGENCY)"))
        .toString()
        .split(u'|');
}

QString infoText(TestDataFolder& data, const QString& agency)
{
    QString name = agency;
    const QString rtf = sqlValue(agenciesFile(data), QStringLiteral("SELECT INFO FROM Agencies WHERE AGENCY = '%1'")
                                                         .arg(name.replace(u'\'', QStringLiteral("''"))))
                            .toString();
    if (!looksLikeRtf(rtf.toUtf8()))
        return rtf;
    QTextDocument doc;
    readRtf(rtf.toUtf8(), doc);
    return doc.toPlainText();
}

QStringList linksOf(const QTextDocument& doc)
{
    QStringList links;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isAnchor())
                links << it.fragment().charFormat().anchorHref();
    return links;
}

struct Window {
    explicit Window(TestDataFolder& data) : form(new TFrmGovtInfo(data.connection()))
    {
        form->resize(700, 500);
        form->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    }
    QComboBox* entity() const { return form->findChild<QComboBox*>(QStringLiteral("CmBxEntity")); }
    RichTextBox* info() const { return form->findChild<RichTextBox*>(QStringLiteral("EdInfo")); }
    void pressF2() const { QTest::keyClick(info()->textArea(), Qt::Key_F2); }
    // Clicks the middle of the first link of the shown text, as a user would.
    void clickFirstLink() const
    {
        QTextEdit* area = info()->textArea();
        for (QTextBlock block = area->document()->begin(); block.isValid(); block = block.next())
            for (auto it = block.begin(); !it.atEnd(); ++it)
                if (it.fragment().charFormat().isAnchor()) {
                    QTextCursor cursor(area->document());
                    cursor.setPosition(it.fragment().position() + it.fragment().length() / 2);
                    area->setTextCursor(cursor);
                    area->ensureCursorVisible();
                    const QPoint at = area->cursorRect(cursor).center();
                    QTest::mouseClick(area->viewport(), Qt::LeftButton, {}, at);
                    return;
                }
        ADD_FAILURE() << "no link shown";
    }
    std::unique_ptr<TFrmGovtInfo> form;
};

} // namespace

TEST(GovtInfo, ShippedAgencyTextsAreRtfWithWebLinks)
{
    TestDataFolder data;
    Table agencies(&data.connection());
    agencies.setIndexName(QStringLiteral("AGENCY"));
    ASSERT_TRUE(OpenAgencies(agencies));
    int rows = 0;
    for (bool more = agencies.first(); more && !agencies.eof(); more = agencies.next(), ++rows) {
        const QString name = agencies["AGENCY"].asString();
        const QByteArray rtf = agencies["INFO"].asString().toUtf8();
        QTextDocument doc;
        const RtfReadResult read = readRtf(rtf, doc);
        ASSERT_TRUE(read.ok) << name.toStdString();
        EXPECT_TRUE(read.warnings.isEmpty()) << name.toStdString() << ": " << read.warnings.join(u"; ").toStdString();
        EXPECT_GT(doc.toPlainText().size(), 100) << name.toStdString();
        const QStringList links = linksOf(doc);
        ASSERT_FALSE(links.isEmpty()) << name.toStdString();
        for (const QString& link : links) {
            EXPECT_TRUE(link.startsWith(u"https://")) << link.toStdString();
            EXPECT_EQ(CheckLinkTarget(link), LinkCheck::Ok) << link.toStdString();
        }
    }
    EXPECT_GE(rows, 8);
}

TEST(GovtInfo, ListsEveryAgencyInOrderAndShowsTheChosenOne)
{
    TestDataFolder data;
    Window w(data);
    EXPECT_EQ(w.form->objectName(), u"FrmGovtInfo");
    EXPECT_EQ(w.form->windowTitle(), u"Government Agency Information");

    const QStringList names = agencyNames(data);
    ASSERT_GE(names.size(), 3);
    QStringList listed;
    for (int i = 0; i < w.entity()->count(); ++i)
        listed << w.entity()->itemText(i);
    EXPECT_EQ(listed, names);
    EXPECT_EQ(w.entity()->currentIndex(), 0);
    EXPECT_EQ(w.info()->plainText(), infoText(data, names[0]));
    EXPECT_FALSE(w.form->isEditing());
    EXPECT_FALSE(w.info()->isFormatBarVisible());

    w.entity()->setCurrentIndex(2);
    EXPECT_EQ(w.info()->plainText(), infoText(data, names[2]));
    EXPECT_EQ(w.form->table()["AGENCY"].asString(), names[2]);
}

TEST(GovtInfo, ClickedLinkGoesThroughTheShortcutFile)
{
    TestDataFolder data;
    // A shortcut left in another letter case is reused, so the folder keeps one.
    ASSERT_TRUE(QDir().mkpath(data.file(QStringLiteral("Temp"))));
    QFile old(data.file(QStringLiteral("Temp/links.url")));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("[InternetShortcut]\r\nURL=https://old.example/\r\nIconIndex=3\r\n");
    old.close();

    RecordingDesktop desktop;
    ScriptedMessages messages;
    Window w(data);
    QTextDocument shown;
    readRtf(w.info()->rtf(), shown);
    const QString target = linksOf(shown).value(0);
    ASSERT_FALSE(target.isEmpty());

    w.clickFirstLink();
    const QStringList files =
        QDir(data.file(QStringLiteral("Temp"))).entryList({QStringLiteral("links.url")}, QDir::Files);
    ASSERT_EQ(files.size(), 1);
    const QString path = data.file(QStringLiteral("Temp/") + files.first());
    ASSERT_EQ(desktop.opened.size(), 1);
    EXPECT_EQ(desktop.opened.first(), ShellTargetForLink(path, target));
#if !defined(Q_OS_WIN)
    EXPECT_EQ(desktop.opened.first().toString(), target) << "the address itself, not the shortcut file";
#endif
    const IniFile shortcut(path);
    EXPECT_EQ(shortcut.sections(), QStringList{QStringLiteral("InternetShortcut")});
    EXPECT_EQ(shortcut.keys(QStringLiteral("InternetShortcut")), QStringList{QStringLiteral("URL")});
    EXPECT_EQ(shortcut.readString(QStringLiteral("InternetShortcut"), QStringLiteral("URL")), target);

    // Without a Temp folder it is made, under the name the program gives it.
    TestDataFolder fresh;
    desktop.opened.clear();
    ASSERT_TRUE(FollowLink(fresh.connection().dataFolder(), QStringLiteral("mailto:billing@example.org")));
    ASSERT_EQ(desktop.opened.size(), 1);
    EXPECT_EQ(desktop.opened.first(), ShellTargetForLink(fresh.file(QStringLiteral("Temp/LINKS.URL")),
                                                         QStringLiteral("mailto:billing@example.org")));
    EXPECT_EQ(IniFile(fresh.file(QStringLiteral("Temp/LINKS.URL")))
                  .readString(QStringLiteral("InternetShortcut"), QStringLiteral("URL")),
              u"mailto:billing@example.org");
}

TEST(GovtInfo, LinksOtherThanWebAndMailAreRefusedAndNothingIsWritten)
{
    const struct {
        QString target;
        LinkCheck expected;
    } cases[] = {
        {QStringLiteral("https://www.cms.gov/"), LinkCheck::Ok},
        {QStringLiteral("HTTP://www.dol.gov/agencies/owcp"), LinkCheck::Ok},
        {QStringLiteral("mailto:billing@example.org"), LinkCheck::Ok},
        {QStringLiteral("file:///etc/passwd"), LinkCheck::Scheme},
        {QStringLiteral("javascript:alert(1)"), LinkCheck::Scheme},
        {QStringLiteral("C:\\Windows\\System32\\calc.exe"), LinkCheck::Scheme},
        {QStringLiteral("/usr/bin/xterm"), LinkCheck::Scheme},
        {QStringLiteral("calc.exe"), LinkCheck::Scheme},
        {QStringLiteral("\\\\server\\share\\run.bat"), LinkCheck::Scheme},
        {QStringLiteral("ftp://files.example.org/"), LinkCheck::Scheme},
        {QStringLiteral("http://"), LinkCheck::Scheme},
        {QStringLiteral("mailto:"), LinkCheck::Scheme},
        {QString(), LinkCheck::Scheme},
        {QStringLiteral("https://www.cms.gov/\r\nIconFile=C:\\evil.exe"), LinkCheck::ControlCharacter},
        {QStringLiteral("https://www.cms.gov/\tx"), LinkCheck::ControlCharacter},
    };
    TestDataFolder data;
    RecordingDesktop desktop;
    for (const auto& c : cases) {
        EXPECT_EQ(CheckLinkTarget(c.target), c.expected) << c.target.toStdString();
        if (c.expected == LinkCheck::Ok)
            continue;
        ScriptedMessages messages;
        messages.expect(MsgKind::Warning, c.expected == LinkCheck::ControlCharacter
                                              ? QStringLiteral("This link was not opened: its address holds control "
                                                               "characters.")
                                              : QStringLiteral("The link \"%1\" was not opened: only web (http, https) "
                                                               "and e-mail (mailto) links are followed.")
                                                    .arg(c.target));
        EXPECT_FALSE(FollowLink(data.connection().dataFolder(), c.target)) << c.target.toStdString();
        messages.verify();
        EXPECT_FALSE(QFileInfo::exists(data.file(QStringLiteral("Temp/LINKS.URL")))) << c.target.toStdString();
    }
    EXPECT_TRUE(desktop.opened.isEmpty());

    // A desktop that takes nothing is an error, not silence.
    RecordingDesktop refusing(false);
    ScriptedMessages messages;
    messages.expect(MsgKind::Error, QStringLiteral("The link \"https://www.cms.gov/\" could not be opened: no program "
                                                   "on this computer took it."));
    EXPECT_FALSE(FollowLink(data.connection().dataFolder(), QStringLiteral("https://www.cms.gov/")));
}

TEST(GovtInfo, EditsAreSavedOnSwitchOnF2AndOnClose)
{
    TestDataFolder data;
    ASSERT_TRUE(QDir().mkpath(data.file(QStringLiteral("Users"))));
    const QStringList names = agencyNames(data);
    {
        Window w(data);
        w.pressF2();
        EXPECT_TRUE(w.form->isEditing());
        EXPECT_TRUE(w.info()->isFormatBarVisible());
        w.info()->textArea()->moveCursor(QTextCursor::Start);
        QTest::keyClicks(w.info()->textArea(), u"First note. "_qs);
        w.entity()->setCurrentIndex(1);
        EXPECT_TRUE(w.form->isEditing()) << "editing stays on for the next agency";
        EXPECT_TRUE(infoText(data, names[0]).startsWith(u"First note. "));

        w.info()->textArea()->moveCursor(QTextCursor::Start);
        QTest::keyClicks(w.info()->textArea(), u"Second note. "_qs);
        w.pressF2();
        EXPECT_FALSE(w.form->isEditing());
        EXPECT_FALSE(w.info()->isFormatBarVisible());
        EXPECT_TRUE(infoText(data, names[1]).startsWith(u"Second note. "));
        QTest::keyClicks(w.info()->textArea(), u"ignored"_qs);

        w.pressF2();
        w.info()->textArea()->moveCursor(QTextCursor::End);
        QTest::keyClicks(w.info()->textArea(), u" Closing note."_qs);
        EXPECT_TRUE(w.form->close());
    }
    EXPECT_TRUE(infoText(data, names[1]).endsWith(u"Closing note."));
    EXPECT_FALSE(infoText(data, names[1]).contains(u"ignored"));
    EXPECT_FALSE(UserSettings(data.connection().dataFolder(), QStringLiteral("000"))
                     .placement(QStringLiteral("FrmGovtInfo"))
                     .isEmpty());

    // The links survive the round trip through the editor.
    Window again(data);
    EXPECT_TRUE(again.info()->plainText().startsWith(u"First note. "));
    QTextDocument stored;
    readRtf(again.info()->rtf(), stored);
    EXPECT_FALSE(linksOf(stored).isEmpty());
}

TEST(GovtInfo, FailedSaveKeepsTheEditsAndTheAgency)
{
    TestDataFolder data;
    const QStringList names = agencyNames(data);
    Window w(data);
    w.pressF2();
    QTest::keyClicks(w.info()->textArea(), u"Mine. "_qs);

    // Another workstation changes the same agency meanwhile.
    Table other(&data.connection());
    other.setIndexName(QStringLiteral("AGENCY"));
    ASSERT_TRUE(OpenAgencies(other));
    ASSERT_TRUE(other.findKey({names[0]}));
    ASSERT_TRUE(other.edit() && other["INFO"].setString(QStringLiteral("Theirs.")) && other.post());

    {
        ScriptedMessages messages;
        messages.expect(MsgKind::Error, QStringLiteral("This record was changed at another workstation while you were "
                                                       "editing it. Post again to save your changes over theirs, or "
                                                       "cancel to discard yours."));
        w.entity()->setCurrentIndex(1);
        messages.verify();
    }
    EXPECT_EQ(w.entity()->currentIndex(), 0);
    EXPECT_TRUE(w.info()->plainText().startsWith(u"Mine. "));
    EXPECT_TRUE(w.info()->isModified());
    EXPECT_EQ(infoText(data, names[0]), u"Theirs.");

    // Told so, the user goes on: this time the edits are saved over the other change.
    w.entity()->setCurrentIndex(1);
    EXPECT_EQ(w.entity()->currentIndex(), 1);
    EXPECT_TRUE(infoText(data, names[0]).startsWith(u"Mine. "));
}
