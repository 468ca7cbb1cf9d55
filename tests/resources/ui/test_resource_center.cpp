// The Resource Center driven as a user would, with a recording browser in place of the
// web engine: its tabs, the notices, the documents and the membership site's sign-in.
#include "core/settings/settings.h"
#include "core/storage/table_files.h"
#include "resources/resource_rules.h"
#include "resources/ui/resource_center.h"
#include "support/data_folder.h"
#include "support/scripted_messages.h"

#include <QDir>
#include <QLineEdit>
#include <QPageSize>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfView>
#include <QPdfWriter>
#include <QPushButton>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTextBrowser>

#include <gtest/gtest.h>

using namespace qvr;
using namespace qvr::test;

namespace {

struct Post {
    QUrl address;
    QByteArray body;
    QByteArray contentType;
};

class RecordingBrowser final : public ResourceBrowser {
public:
    explicit RecordingBrowser(QWidget* parent) : m_widget(new QWidget(parent)) {}
    QWidget* widget() override { return m_widget; }
    void navigate(const QUrl& address) override { navigations->append(address); }
    bool post(const QUrl& address, const QByteArray& body, const QByteArray& contentType) override
    {
        posts->append({address, body, contentType});
        return true;
    }
    QList<QUrl>* navigations = nullptr;
    QList<Post>* posts = nullptr;

private:
    QWidget* m_widget;
};

struct ResourceCenterTest : ::testing::Test {
    TestDataFolder data;
    ScriptedMessages messages;
    QTemporaryDir program;
    QList<QUrl> navigations;
    QList<Post> posts;

    ResourceCenterTest()
    {
        QStandardPaths::setTestModeEnabled(true);
        QDir().mkpath(data.path() + QStringLiteral("Users"));
    }
    ~ResourceCenterTest() override
    {
        QFile::remove(KeyFileSecretCodec::defaultKeyFile());
        QStandardPaths::setTestModeEnabled(false);
    }
    std::unique_ptr<TFrmResourceCenter> open()
    {
        return std::make_unique<TFrmResourceCenter>(data.connection(), program.path() + u'/', QStringLiteral("T01"),
                                                    [this](QWidget* parent) {
                                                        auto browser = std::make_unique<RecordingBrowser>(parent);
                                                        browser->navigations = &navigations;
                                                        browser->posts = &posts;
                                                        return browser;
                                                    });
    }
    void addNotice(int number, QDate date, const QString& text)
    {
        Table notices(&data.connection());
        ASSERT_TRUE(OpenNotices(notices));
        ASSERT_TRUE(notices.append());
        notices.setValue(notices.fieldIndex("NOTICENO"), number);
        notices.setValue(notices.fieldIndex("DATE"), date);
        notices.setValue(notices.fieldIndex("NOTICE"), text);
        ASSERT_TRUE(notices.post()) << qPrintable(notices.lastError());
    }
    void storeSignIn(const QString& user, const QString& password)
    {
        UserSettings settings(data.path(), QStringLiteral("T01"));
        settings.ini().writeString(QStringLiteral("KTSWeb"), QStringLiteral("Username"), user);
        settings.ini().writeString(QStringLiteral("KTSWeb"), QStringLiteral("PW"), password);
    }
};

} // namespace

TEST_F(ResourceCenterTest, OpensOnWelcomeAndShowsTheNewestNoticeFirst)
{
    addNotice(1, QDate(2024, 1, 5), QStringLiteral("Older notice"));
    addNotice(2, QDate(2025, 3, 1), QStringLiteral("Newest notice"));
    addNotice(3, QDate(2023, 7, 9), QStringLiteral("Oldest notice"));
    auto center = open();
    EXPECT_EQ(center->tabs()->tabText(center->tabs()->currentIndex()), QStringLiteral("Welcome"));
    EXPECT_FALSE(center->signedIn());

    center->ShowResourcePage(QStringLiteral("Notices"));
    EXPECT_EQ(center->tabs()->tabText(center->tabs()->currentIndex()), QStringLiteral("Notices"));
    QTableWidget* grid = center->noticesGrid();
    ASSERT_EQ(grid->rowCount(), 3);
    EXPECT_EQ(grid->item(0, 0)->text(), QStringLiteral("3/1/2025"));
    EXPECT_EQ(grid->item(0, 1)->text(), QStringLiteral("Newest notice"));
    EXPECT_EQ(grid->item(2, 1)->text(), QStringLiteral("Oldest notice"));
    EXPECT_EQ(grid->currentRow(), 0);
    EXPECT_EQ(center->noticeView()->toPlainText(), QStringLiteral("Newest notice"));

    center->ShowResourcePage(QStringLiteral("Welcome"));
    EXPECT_EQ(center->tabs()->tabText(center->tabs()->currentIndex()), QStringLiteral("Welcome"));
    center->ShowResourcePage(QStringLiteral("Nothing"));
    EXPECT_EQ(center->tabs()->tabText(center->tabs()->currentIndex()), QStringLiteral("Welcome"));
    EXPECT_TRUE(navigations.isEmpty());

    // A second window starts on Welcome again, whatever the first showed.
    center->ShowResourcePage(QStringLiteral("Notices"));
    auto second = open();
    EXPECT_EQ(second->tabs()->tabText(second->tabs()->currentIndex()), QStringLiteral("Welcome"));
}

TEST_F(ResourceCenterTest, DocumentsShowTheManualOrTheShippedPdf)
{
    auto center = open();
    center->ShowResourcePage(QStringLiteral("Manual"));
    EXPECT_EQ(center->tabs()->tabText(center->tabs()->currentIndex()), QStringLiteral("Browser"));
    ASSERT_EQ(navigations.size(), 1);
    EXPECT_EQ(navigations[0], QUrl::fromLocalFile(program.path() + QStringLiteral("/Manual/index.html")));

    {
        QPdfWriter writer(program.filePath(QStringLiteral("Quick Start Tutorial.pdf")));
        writer.setPageSize(QPageSize(QPageSize::Letter));
        QPainter painter(&writer);
        painter.drawText(100, 100, QStringLiteral("Step one"));
    }
    center->ShowResourcePage(QStringLiteral("QuickStart"));
    EXPECT_EQ(navigations.size(), 1);
    EXPECT_EQ(center->browserStack()->currentWidget(), center->pdfView());
    ASSERT_NE(center->pdfView()->document(), nullptr);
    EXPECT_EQ(center->pdfView()->document()->pageCount(), 1);

    // A web page after a PDF puts the browser back in front.
    center->showTarget(center->sites().corporate);
    EXPECT_NE(center->browserStack()->currentWidget(), center->pdfView());
    EXPECT_EQ(navigations.last(), center->sites().corporate);
}

TEST_F(ResourceCenterTest, FirstVisitAsksThenSignsInAtOnce)
{
    storeSignIn(QStringLiteral("Ann Lee"), QStringLiteral("a&b c"));
    auto center = open();
    center->openMembershipSite();
    EXPECT_EQ(center->tabs()->tabText(center->tabs()->currentIndex()), QStringLiteral("Browser"));
    EXPECT_FALSE(center->signInPanel()->isHidden());
    EXPECT_EQ(center->userEdit()->text(), QStringLiteral("Ann Lee"));
    EXPECT_EQ(center->passwordEdit()->text(), QStringLiteral("a&b c"));
    EXPECT_EQ(center->focusWidget(), center->passwordEdit());
    EXPECT_EQ(navigations, QList<QUrl>{QUrl(QStringLiteral("about:blank"))});
    EXPECT_TRUE(posts.isEmpty());

    center->signInButton()->click();
    EXPECT_TRUE(center->signInPanel()->isHidden());
    EXPECT_TRUE(center->signedIn());
    ASSERT_EQ(posts.size(), 1);
    EXPECT_EQ(posts[0].address, SignInAddress(center->sites().membership));
    EXPECT_EQ(posts[0].body, QByteArray("submit=ok&username=Ann+Lee&password=a%26b+c"));
    EXPECT_EQ(posts[0].contentType, QByteArray("application/x-www-form-urlencoded"));
    // The clear password of before is now kept protected.
    const QString stored = UserSettings(data.path(), QStringLiteral("T01"))
                               .ini()
                               .readString(QStringLiteral("KTSWeb"), QStringLiteral("PW"));
    EXPECT_FALSE(stored.isEmpty());
    EXPECT_NE(stored, QStringLiteral("a&b c"));

    // The second time in this window: no panel, the same form at once.
    center->showTarget(center->sites().membership);
    EXPECT_TRUE(center->signInPanel()->isHidden());
    ASSERT_EQ(posts.size(), 2);
    EXPECT_EQ(posts[1].body, posts[0].body);

    // A new window asks again, with what was stored.
    posts.clear();
    auto next = open();
    next->openMembershipSite();
    EXPECT_FALSE(next->signInPanel()->isHidden());
    EXPECT_EQ(next->passwordEdit()->text(), QStringLiteral("a&b c"));
    EXPECT_TRUE(posts.isEmpty());
}

TEST_F(ResourceCenterTest, WithoutAStoredUserTheUserBoxHasTheFocus)
{
    auto center = open();
    center->openMembershipSite();
    EXPECT_TRUE(center->userEdit()->text().isEmpty());
    EXPECT_EQ(center->focusWidget(), center->userEdit());
}

TEST_F(ResourceCenterTest, SignInIsNeverSentWithoutHttps)
{
    GlobalSettings(data.path()).set(resourcekey::MembershipSite, QStringLiteral("http://members.example.com/"));
    storeSignIn(QStringLiteral("ann"), QStringLiteral("secret"));
    auto center = open();
    center->openMembershipSite();
    messages.expect(MsgKind::Warning,
                    QStringLiteral("The sign-in was not sent: the membership site's address "
                                   "\"http://members.example.com/\" is not an https address, and a password is sent "
                                   "only over an encrypted connection.  Correct the address (MembershipSite under "
                                   "[Resources] in the settings file) and try again."));
    center->signInButton()->click();
    messages.verify();
    EXPECT_TRUE(posts.isEmpty());
    EXPECT_FALSE(center->signedIn());
    EXPECT_EQ(navigations, QList<QUrl>{QUrl(QStringLiteral("about:blank"))});
}
