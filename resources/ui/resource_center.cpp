#include "resources/ui/resource_center.h"

#include "core/services/message_service.h"
#include "core/settings/settings.h"
#include "core/storage/table_files.h"
#include "richtext/rtf_plain_text.h"
#include "richtext/rtf_reader.h"
#include "ui/grid_layout.h"
#include "ui/mdi_child.h"
#include "ui/qvr_place.h"

#include <QApplication>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPdfDocument>
#include <QPdfView>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QSplitter>
#include <QStackedWidget>
#include <QStyle>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTimer>
#include <QVBoxLayout>

using namespace qvr;

namespace {

const QStringList kNoticeFields{QStringLiteral("DATE"), QStringLiteral("NOTICE")};
constexpr int kWelcomeWidth = 466;
constexpr int kWelcomeHeight = 396;

// A box of the link panel, or a caption of the welcome page: one colour under the mouse,
// another otherwise; a press runs it.
class HoverLink final : public QFrame {
public:
    HoverLink(const QString& styleProperty, QColor normal, QColor hover, std::function<void()> run, QWidget* parent)
        : QFrame(parent), m_property(styleProperty), m_normal(normal), m_hover(hover), m_run(std::move(run))
    {
        setCursor(Qt::PointingHandCursor);
        paint(m_normal);
    }

protected:
    void enterEvent(QEnterEvent* event) override
    {
        paint(m_hover);
        QFrame::enterEvent(event);
    }
    void leaveEvent(QEvent* event) override
    {
        paint(m_normal);
        QFrame::leaveEvent(event);
    }
    void mousePressEvent(QMouseEvent* event) override
    {
        QFrame::mousePressEvent(event);
        if (m_run)
            m_run();
    }

private:
    void paint(const QColor& colour)
    {
        // The box and the captions and pictures in it take the colour alike.
        setStyleSheet(QStringLiteral("* { %1: %2; }").arg(m_property, colour.name()));
    }
    QString m_property;
    QColor m_normal;
    QColor m_hover;
    std::function<void()> m_run;
};

} // namespace

TFrmResourceCenter::TFrmResourceCenter(Connection& connection, const QString& programFolder, const QString& settingsNo,
                                       BrowserFactory browserFactory, QWidget* parent)
    : QWidget(parent), m_connection(connection), m_programFolder(programFolder), m_settingsNo(settingsNo),
      m_sites(ReadResourceSites(GlobalSettings(connection.dataFolder()))),
      m_codec(KeyFileSecretCodec::defaultKeyFile()), m_notices(&connection)
{
    setObjectName(QStringLiteral("FrmResourceCenter"));
    setWindowTitle(QStringLiteral("Resource Center"));
    setMinimumSize(640, 440);
    resize(sizeHint());
    m_place = new TQVRPlace(this);
    m_place->setIniFileName(UserSettings::filePath(connection.dataFolder(), settingsNo));

    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("PageControl1"));

    m_browserPage = new QWidget(m_tabs);
    m_browserPage->setObjectName(QStringLiteral("TabBrowser"));
    m_browserStack = new QStackedWidget(m_browserPage);
    m_browser = browserFactory ? browserFactory(m_browserStack) : CreateDefaultResourceBrowser(m_browserStack);
    m_browserStack->addWidget(m_browser->widget());
    m_pdf = new QPdfDocument(this);
    m_pdfView = new QPdfView(m_browserStack);
    m_pdfView->setObjectName(QStringLiteral("PdfView"));
    m_pdfView->setDocument(m_pdf);
    m_pdfView->setPageMode(QPdfView::PageMode::MultiPage);
    m_pdfView->setZoomMode(QPdfView::ZoomMode::FitToWidth);
    m_browserStack->addWidget(m_pdfView);
    auto* browserLayout = new QVBoxLayout(m_browserPage);
    browserLayout->setContentsMargins(0, 0, 0, 0);
    browserLayout->addWidget(m_browserStack);
    buildSignInPanel(m_browserPage);
    m_browserPage->installEventFilter(this);

    auto* noticesPage = new QWidget(m_tabs);
    noticesPage->setObjectName(QStringLiteral("TabNotices"));
    m_grid = new QTableWidget(0, 2, noticesPage);
    m_grid->setObjectName(QStringLiteral("GridNotices"));
    m_grid->setHorizontalHeaderLabels({QStringLiteral("Date"), QStringLiteral("Note")});
    m_grid->verticalHeader()->hide();
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setShowGrid(false);
    m_grid->setWordWrap(true);
    const int charWidth = m_grid->fontMetrics().averageCharWidth();
    m_grid->setColumnWidth(0, 12 * charWidth);
    m_grid->setColumnWidth(1, 92 * charWidth);
    m_grid->horizontalHeader()->setStretchLastSection(true);
    m_grid->verticalHeader()->setDefaultSectionSize(m_grid->fontMetrics().height() * 26 / 10);
    m_noticeView = new QTextBrowser(noticesPage);
    m_noticeView->setObjectName(QStringLiteral("RTFNotice"));
    auto* split = new QSplitter(Qt::Vertical, noticesPage);
    split->addWidget(m_grid);
    split->addWidget(m_noticeView);
    split->setStretchFactor(1, 1);
    auto* noticesLayout = new QVBoxLayout(noticesPage);
    noticesLayout->setContentsMargins(0, 0, 0, 0);
    noticesLayout->addWidget(split);
    connect(m_grid, &QTableWidget::currentCellChanged, this, [this](int row) { showNotice(row); });

    m_tabs->addTab(m_browserPage, QStringLiteral("Browser"));
    m_tabs->addTab(noticesPage, QStringLiteral("Notices"));
    m_tabs->addTab(buildWelcomePage(), QStringLiteral("Welcome"));

    auto* layout = new QHBoxLayout(this);
    layout->addWidget(buildLinkPanel());
    layout->addWidget(m_tabs, 1);

    // When the notices cannot be opened the opener has said why; the window then closes
    // itself once shown.
    if (OpenNotices(m_notices)) {
        m_notices.setIndexName(QStringLiteral("DATEDESC"));
        RestoreGridLayout(m_grid->horizontalHeader(), kNoticeFields,
                          UserSettings(connection.dataFolder(), settingsNo).ini(),
                          QString::fromLatin1(gridsection::GridNotices));
        loadNotices();
    }
    m_tabs->setCurrentWidget(m_welcomePage);
    m_signedIn = false;
}

TFrmResourceCenter::~TFrmResourceCenter() = default;

QWidget* TFrmResourceCenter::buildLinkPanel()
{
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("ScrollLinks"));
    scroll->setWidgetResizable(true);
    scroll->setFixedWidth(230);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* panel = new QWidget(scroll);
    auto* column = new QVBoxLayout(panel);
    const auto heading = [&](const QString& text) {
        auto* label = new QLabel(QStringLiteral("<b>%1</b>").arg(text.toHtmlEscaped()), panel);
        label->setContentsMargins(0, 8, 0, 2);
        column->addWidget(label);
    };
    const auto entry = [&](const char* name, const QString& caption, QStyle::StandardPixmap icon,
                           std::function<void()> run) {
        auto* box = new HoverLink(QStringLiteral("background-color"), QColor(244, 247, 253), QColor(225, 225, 255),
                                  std::move(run), panel);
        box->setObjectName(QString::fromLatin1(name));
        box->setFrameShape(QFrame::StyledPanel);
        auto* row = new QHBoxLayout(box);
        auto* picture = new QLabel(box);
        picture->setPixmap(style()->standardIcon(icon).pixmap(32, 32));
        auto* text = new QLabel(caption, box);
        text->setWordWrap(true);
        row->addWidget(picture);
        row->addWidget(text, 1);
        column->addWidget(box);
    };
    heading(QStringLiteral("Online Resources"));
    entry("LinkMembership", QStringLiteral("Access your membership at %1").arg(m_sites.membershipName),
          QStyle::SP_DriveNetIcon, [this] { openMembershipSite(); });
    entry("LinkProduct", QStringLiteral("%1\nDownload updates & get support for Quorvane").arg(m_sites.productName),
          QStyle::SP_ArrowDown, [this] { showTarget(m_sites.product); });
    entry("LinkCorporate", QStringLiteral("Corvenna, Inc. corporate website"), QStyle::SP_ComputerIcon,
          [this] { showTarget(m_sites.corporate); });
    heading(QStringLiteral("Documentation"));
    entry("LinkHelp", QStringLiteral("Quorvane Help"), QStyle::SP_DialogHelpButton, [this] {
        if (m_helpHandler)
            m_helpHandler();
    });
    entry("LinkTutorial", QStringLiteral("Quick Start Tutorial"), QStyle::SP_MediaPlay,
          [this] { ShowResourcePage(QStringLiteral("QuickStart")); });
    entry("LinkManual", QStringLiteral("Quorvane Manual"), QStyle::SP_FileDialogContentsView,
          [this] { ShowResourcePage(QStringLiteral("Manual")); });
    heading(QStringLiteral("Important Notices"));
    entry("LinkNotices", QStringLiteral("Quorvane Notices"), QStyle::SP_MessageBoxInformation,
          [this] { ShowResourcePage(QStringLiteral("Notices")); });
    entry("LinkWelcome", QStringLiteral("Welcome Screen"), QStyle::SP_DesktopIcon,
          [this] { ShowResourcePage(QStringLiteral("Welcome")); });
    column->addStretch();
    scroll->setWidget(panel);
    return scroll;
}

QWidget* TFrmResourceCenter::buildWelcomePage()
{
    m_welcomePage = new QWidget(m_tabs);
    m_welcomePage->setObjectName(QStringLiteral("TabWelcome"));
    m_welcomePanel = new QWidget(m_welcomePage);
    m_welcomePanel->setObjectName(QStringLiteral("PnlWelcome"));
    m_welcomePanel->setFixedSize(kWelcomeWidth, kWelcomeHeight);
    auto* column = new QVBoxLayout(m_welcomePanel);
    auto* title = new QLabel(QStringLiteral("<h2>Welcome to Quorvane</h2>"), m_welcomePanel);
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);
    auto* intro = new QLabel(QStringLiteral("Quorvane keeps track of your denied claims, writes the appeal letters "
                                            "and shows where the money is waiting.  Where would you like to begin?"),
                             m_welcomePanel);
    intro->setWordWrap(true);
    column->addWidget(intro);
    const auto option = [&](const char* name, const QString& number, const QString& caption,
                            std::function<void()> run) {
        auto* link = new HoverLink(QStringLiteral("color"), QColor(110, 137, 221), QColor(2, 64, 163), std::move(run),
                                   m_welcomePanel);
        link->setObjectName(QString::fromLatin1(name));
        auto* row = new QHBoxLayout(link);
        auto* digit = new QLabel(QStringLiteral("<span style=\"font-size:28pt\"><b>%1</b></span>").arg(number), link);
        auto* text = new QLabel(QStringLiteral("<span style=\"font-size:14pt\"><b>%1</b></span>").arg(caption), link);
        row->addWidget(digit);
        row->addWidget(text, 1);
        column->addWidget(link);
    };
    option("LblLearn", QStringLiteral("1"), QStringLiteral("Learn About Using Quorvane"),
           [this] { ShowResourcePage(QStringLiteral("QuickStart")); });
    option("LblStart", QStringLiteral("2"), QStringLiteral("Start Using Quorvane Now"), [this] {
        if (m_accountCenterHandler)
            m_accountCenterHandler();
    });
    column->addStretch();
    m_welcomePage->installEventFilter(this);
    return m_welcomePage;
}

void TFrmResourceCenter::buildSignInPanel(QWidget* over)
{
    m_signInPanel = new QFrame(over);
    m_signInPanel->setObjectName(QStringLiteral("PnlSignIn"));
    static_cast<QFrame*>(m_signInPanel)->setFrameShape(QFrame::Box);
    m_signInPanel->setAutoFillBackground(true);
    auto* column = new QVBoxLayout(m_signInPanel);
    auto* title = new QLabel(
        QStringLiteral("<b>%1</b>").arg((m_sites.membershipName + QStringLiteral(" User Sign In")).toHtmlEscaped()),
        m_signInPanel);
    auto* text = new QLabel(QStringLiteral("Enter your username and password to sign in to your ") +
                                m_sites.membershipName + QStringLiteral(" account."),
                            m_signInPanel);
    text->setWordWrap(true);
    m_user = new QLineEdit(m_signInPanel);
    m_user->setObjectName(QStringLiteral("EDUser"));
    m_password = new QLineEdit(m_signInPanel);
    m_password->setObjectName(QStringLiteral("EdPW"));
    m_password->setEchoMode(QLineEdit::Password);
    m_signInButton = new QPushButton(QStringLiteral("Sign in"), m_signInPanel);
    m_signInButton->setObjectName(QStringLiteral("BtnSignin"));
    m_signInButton->setDefault(true);
    auto* userLabel = new QLabel(QStringLiteral("Username:"), m_signInPanel);
    userLabel->setBuddy(m_user);
    auto* passwordLabel = new QLabel(QStringLiteral("Password:"), m_signInPanel);
    passwordLabel->setBuddy(m_password);
    column->addWidget(title);
    column->addWidget(text);
    column->addWidget(userLabel);
    column->addWidget(m_user);
    column->addWidget(passwordLabel);
    column->addWidget(m_password);
    column->addWidget(m_signInButton, 0, Qt::AlignRight);
    m_signInPanel->setFixedSize(340, 230);
    m_signInPanel->hide();
    connect(m_signInButton, &QPushButton::clicked, this, [this] { signIn(); });
    // The panel is no dialog, so Enter in either box stands for the default button.
    connect(m_user, &QLineEdit::returnPressed, this, [this] { signIn(); });
    connect(m_password, &QLineEdit::returnPressed, this, [this] { signIn(); });
}

void TFrmResourceCenter::loadNotices()
{
    const int date = m_notices.fieldIndex("DATE");
    const int notice = m_notices.fieldIndex("NOTICE");
    m_grid->setRowCount(0);
    int row = 0;
    for (bool more = m_notices.first(); more && !m_notices.eof(); more = m_notices.next()) {
        const QDate day = m_notices.value(date).toDate();
        const QByteArray rtf = m_notices.value(notice).toByteArray();
        m_grid->insertRow(row);
        m_grid->setItem(row, 0,
                        new QTableWidgetItem(day.isValid() ? day.toString(QStringLiteral("M/d/yyyy")) : QString()));
        auto* text = new QTableWidgetItem(rtfToPlainText(rtf).simplified());
        text->setData(Qt::UserRole, rtf);
        m_grid->setItem(row, 1, text);
        ++row;
    }
    if (row > 0)
        m_grid->setCurrentCell(0, 0);
    else
        m_noticeView->clear();
}

void TFrmResourceCenter::showNotice(int row)
{
    QTableWidgetItem* item = row >= 0 ? m_grid->item(row, 1) : nullptr;
    if (!item) {
        m_noticeView->clear();
        return;
    }
    const QByteArray rtf = item->data(Qt::UserRole).toByteArray();
    if (looksLikeRtf(rtf))
        readRtf(rtf, *m_noticeView->document());
    else
        m_noticeView->setPlainText(QString::fromUtf8(rtf));
}

void TFrmResourceCenter::ShowResourcePage(const QString& page)
{
    if (page == u"QuickStart")
        showTarget(QUrl::fromLocalFile(ResourceDocumentPath(m_programFolder, ResourceDocument::QuickStart)));
    else if (page == u"Manual")
        showTarget(QUrl::fromLocalFile(ResourceDocumentPath(m_programFolder, ResourceDocument::Manual)));
    else if (page == u"Notices")
        m_tabs->setCurrentIndex(1);
    else if (page == u"Welcome")
        m_tabs->setCurrentWidget(m_welcomePage);
}

void TFrmResourceCenter::showBrowserTab()
{
    m_tabs->setCurrentWidget(m_browserPage);
    m_signInPanel->hide();
}

void TFrmResourceCenter::showTarget(const QUrl& target)
{
    if (target == m_sites.membership) {
        openMembershipSite();
        return;
    }
    showBrowserTab();
    if (target.isLocalFile() && target.toLocalFile().endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive) &&
        QFileInfo::exists(target.toLocalFile())) {
        m_pdf->load(target.toLocalFile());
        m_browserStack->setCurrentWidget(m_pdfView);
        return;
    }
    m_browserStack->setCurrentWidget(m_browser->widget());
    m_browser->navigate(target);
}

void TFrmResourceCenter::openMembershipSite()
{
    showBrowserTab();
    m_browserStack->setCurrentWidget(m_browser->widget());
    if (m_signedIn) {
        signIn();
        return;
    }
    m_browser->navigate(QUrl(QStringLiteral("about:blank")));
    centreSignInPanel();
    QString user;
    QString password;
    QString errorText;
    if (!ReadSignIn(UserSettings(m_connection.dataFolder(), m_settingsNo), m_codec, &user, &password, nullptr,
                    &errorText))
        warn(QStringLiteral("The saved password of the membership site could not be read.  %1").arg(errorText));
    m_user->setText(user);
    m_password->setText(password);
    m_signInPanel->show();
    m_signInPanel->raise();
    if (user.isEmpty())
        m_user->setFocus();
    else
        m_password->setFocus();
}

void TFrmResourceCenter::signIn()
{
    m_signInPanel->hide();
    const QUrl login = SignInAddress(m_sites.membership);
    if (!IsSecureAddress(login)) {
        warn(QStringLiteral("The sign-in was not sent: the membership site's address \"%1\" is not an https address, "
                            "and a password is sent only over an encrypted connection.  Correct the address "
                            "(MembershipSite under [Resources] in the settings file) and try again.")
                 .arg(m_sites.membership.toString()));
        return;
    }
    if (!m_browser->post(login, SignInBody(m_user->text(), m_password->text()),
                         QByteArrayLiteral("application/x-www-form-urlencoded")))
        m_browser->navigate(m_sites.membership);
    m_signedIn = true;
    UserSettings settings(m_connection.dataFolder(), m_settingsNo);
    QString errorText;
    if (!WriteSignIn(settings, m_codec, m_user->text(), m_password->text(), &errorText))
        warn(
            QStringLiteral("The user name and password of the membership site could not be saved.  %1").arg(errorText));
}

void TFrmResourceCenter::centreSignInPanel()
{
    m_signInPanel->move(qMax(0, (m_browserPage->width() - m_signInPanel->width()) / 2),
                        qMax(0, (m_browserPage->height() - m_signInPanel->height()) / 2));
}

void TFrmResourceCenter::centreWelcomePanel()
{
    const QSize tab = m_welcomePage->size();
    m_welcomePanel->move(tab.width() < kWelcomeWidth + 1 ? 0 : (tab.width() - kWelcomeWidth) / 2,
                         tab.height() < kWelcomeHeight + 1 ? 0 : (tab.height() - kWelcomeHeight) / 2);
}

bool TFrmResourceCenter::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Resize) {
        if (watched == m_browserPage && m_signInPanel->isVisible())
            centreSignInPanel();
        else if (watched == m_welcomePage)
            centreWelcomePanel();
    }
    return QWidget::eventFilter(watched, event);
}

void TFrmResourceCenter::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!m_notices.isOpen()) {
        QTimer::singleShot(0, this, [this] {
            showMinimized();
            closeWindow();
        });
        return;
    }
    if (!std::exchange(m_placed, true))
        m_place->PlaceOnOpen();
}

void TFrmResourceCenter::closeEvent(QCloseEvent* event)
{
    if (m_notices.isOpen()) {
        m_place->SavePlacement();
        if (!std::exchange(m_layoutSaved, true)) {
            UserSettings settings(m_connection.dataFolder(), m_settingsNo);
            SaveGridLayout(m_grid->horizontalHeader(), kNoticeFields, settings.ini(),
                           QString::fromLatin1(gridsection::GridNotices));
        }
    }
    QWidget::closeEvent(event);
}

void TFrmResourceCenter::closeWindow()
{
    CloseMdiChild(this);
}
