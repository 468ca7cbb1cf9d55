#pragma once

#include "admin/secret_key_codec.h"
#include "core/storage/connection.h"
#include "core/storage/table.h"
#include "resources/resource_rules.h"
#include "resources/ui/resource_browser.h"

#include <QWidget>

#include <functional>
#include <memory>

class QLabel;
class QLineEdit;
class QPdfDocument;
class QPdfView;
class QPushButton;
class QStackedWidget;
class QTabWidget;
class QTableWidget;
class QTextBrowser;
class TQVRPlace;

// The Resource Center: the manual, the quick start tutorial, the release notices, the
// welcome page and the maker's web sites, with the sign-in to the membership site.
class TFrmResourceCenter : public QWidget {
    Q_OBJECT
public:
    using BrowserFactory = std::function<std::unique_ptr<ResourceBrowser>(QWidget* parent)>;

    // `settingsNo` names the user settings file; without a factory the default browser
    // (the embedded web browser) is used.
    TFrmResourceCenter(qvr::Connection& connection, const QString& programFolder, const QString& settingsNo,
                       BrowserFactory browserFactory = {}, QWidget* parent = nullptr);
    ~TFrmResourceCenter() override;

    // "Manual", "QuickStart", "Notices" or "Welcome"; any other name does nothing.
    void ShowResourcePage(const QString& page);
    // Shows a web address or a local document on the Browser tab (PDFs in the PDF view);
    // the membership site goes through the sign-in.
    void showTarget(const QUrl& target);
    void openMembershipSite();
    // Sends what the sign-in boxes hold to the membership site.
    void signIn();

    void setHelpHandler(std::function<void()> handler) { m_helpHandler = std::move(handler); }
    void setAccountCenterHandler(std::function<void()> handler) { m_accountCenterHandler = std::move(handler); }

    bool signedIn() const { return m_signedIn; }
    const qvr::ResourceSites& sites() const { return m_sites; }
    QTabWidget* tabs() const { return m_tabs; }
    QTableWidget* noticesGrid() const { return m_grid; }
    QTextBrowser* noticeView() const { return m_noticeView; }
    QWidget* signInPanel() const { return m_signInPanel; }
    QLineEdit* userEdit() const { return m_user; }
    QLineEdit* passwordEdit() const { return m_password; }
    QPushButton* signInButton() const { return m_signInButton; }
    QPdfView* pdfView() const { return m_pdfView; }
    QStackedWidget* browserStack() const { return m_browserStack; }
    QWidget* welcomePanel() const { return m_welcomePanel; }

    // Wide enough for the link panel beside the whole Welcome page.
    QSize sizeHint() const override { return {900, 620}; }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildLinkPanel();
    QWidget* buildWelcomePage();
    void buildSignInPanel(QWidget* over);
    void loadNotices();
    void showNotice(int row);
    void showBrowserTab();
    void centreSignInPanel();
    void centreWelcomePanel();
    void closeWindow();

    qvr::Connection& m_connection;
    QString m_programFolder;
    QString m_settingsNo;
    qvr::ResourceSites m_sites;
    qvr::KeyFileSecretCodec m_codec;
    qvr::Table m_notices;
    std::unique_ptr<ResourceBrowser> m_browser;
    std::function<void()> m_helpHandler;
    std::function<void()> m_accountCenterHandler;
    bool m_signedIn = false;
    bool m_placed = false;
    bool m_layoutSaved = false;

    QTabWidget* m_tabs = nullptr;
    QWidget* m_browserPage = nullptr;
    QStackedWidget* m_browserStack = nullptr;
    QPdfDocument* m_pdf = nullptr;
    QPdfView* m_pdfView = nullptr;
    QTableWidget* m_grid = nullptr;
    QTextBrowser* m_noticeView = nullptr;
    QWidget* m_welcomePage = nullptr;
    QWidget* m_welcomePanel = nullptr;
    QWidget* m_signInPanel = nullptr;
    QLineEdit* m_user = nullptr;
    QLineEdit* m_password = nullptr;
    QPushButton* m_signInButton = nullptr;
    TQVRPlace* m_place = nullptr;
};
