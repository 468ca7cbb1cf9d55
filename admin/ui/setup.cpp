/*
 * Runs the two-page setup dialog that gathers a first user login and the facility address. The
 * constructor builds both pages, fills the facility page from the config table's first row when
 * there is one, and shows page 0. Next checks the login page before moving on, and on the last
 * page it calls finish(), which passes answers() to SaveSetup. Success closes the dialog as
 * accepted; failure reports the error, sets OpenFailed and closes it as rejected. Cancel runs the
 * overridden reject(), which first cancels the config table.
 */
#include "admin/ui/setup.h"

#include "admin/user_rules.h"
#include "core/process_state.h"
#include "core/services/message_service.h"
#include "core/storage/table.h"
#include "ui/line_edits.h"

#include <QFont>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

using namespace qvr;

namespace {

// The length limit also cuts text set by code: a stored value longer than maxLength is shortened
// when the constructor loads it, and answers() then returns the shortened text.
QLineEdit* lineEdit(QWidget* parent, const char* name, int maxLength)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setMaxLength(maxLength);
    return edit;
}

QLabel* wrapped(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    return label;
}

QLabel* heading(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

// The field must already have its page as parent, because the label is created on that same
// parent. The buddy is what makes an "&" in the caption work: Alt+C on "&City:" moves the focus to
// EdCity.
void addRow(QFormLayout* form, const QString& caption, QWidget* field)
{
    auto* label = new QLabel(caption, field->parentWidget());
    label->setBuddy(field);
    form->addRow(label, field);
}

} // namespace

// Both tables are kept as references, so they must outlive the dialog. Nothing is written to them
// here; the users table is first used in finish().
TFrmSetup::TFrmSetup(Table& config, Table& users, QWidget* parent)
    : TQVRDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint), m_config(config), m_users(users)
{
    setObjectName(QStringLiteral("FrmSetup"));
    setWindowTitle(QStringLiteral("Quorvane Setup Wizard"));

    // The banner over both pages.
    auto* banner = new QWidget(this);
    banner->setObjectName(QStringLiteral("PnlHeading"));
    banner->setAutoFillBackground(true);
    // An auto-filled widget paints itself with the Window color, so the Base color is copied into
    // that role to give the banner the background of an input field.
    QPalette palette = banner->palette();
    palette.setColor(QPalette::Window, palette.color(QPalette::Base));
    banner->setPalette(palette);
    auto* bannerLayout = new QVBoxLayout(banner);
    QLabel* welcome = heading(QStringLiteral("Welcome"), banner);
    QFont big = welcome->font();
    // Scales from the dialog's own font instead of a fixed size: a 10 point font gives a 14 point
    // title.
    big.setPointSizeF(big.pointSizeF() * 1.4);
    welcome->setFont(big);
    bannerLayout->addWidget(welcome);
    bannerLayout->addWidget(new QLabel(QStringLiteral("Setup Quorvane"), banner));

    m_pages = new QStackedWidget(this);

    // Page 1: the user login.
    auto* userPage = new QWidget(m_pages);
    EdInitials = lineEdit(userPage, "EdInitials", 3);
    UpperCaseAsTyped(EdInitials);
    EdName = lineEdit(userPage, "EdName", 80);
    EdPassword = lineEdit(userPage, "EdPassword", 255);
    EdPassword->setEchoMode(QLineEdit::Password);
    EdEmail = lineEdit(userPage, "EdEmail", 80);
    // The password field shares its row with a hint, so the form gets a layout instead of a
    // widget. addRow() takes only a widget, which is why this label and its buddy are made by hand
    // below.
    auto* passwordRow = new QHBoxLayout;
    passwordRow->addWidget(EdPassword, 1);
    passwordRow->addWidget(new QLabel(QStringLiteral("(needed with your initials)"), userPage));
    auto* userForm = new QFormLayout;
    addRow(userForm, QStringLiteral("Your Initials:"), EdInitials);
    addRow(userForm, QStringLiteral("Your Name:"), EdName);
    auto* passwordLabel = new QLabel(QStringLiteral("Login Password:"), userPage);
    passwordLabel->setBuddy(EdPassword);
    userForm->addRow(passwordLabel, passwordRow);
    addRow(userForm, QStringLiteral("E-mail Address:"), EdEmail);
    // Room for five wide letters although only three can be typed; the 12 extra pixels leave space
    // for the frame and margins.
    EdInitials->setMaximumWidth(EdInitials->fontMetrics().horizontalAdvance(QStringLiteral("WWWWW")) + 12);
    auto* userLayout = new QVBoxLayout(userPage);
    userLayout->addWidget(heading(QStringLiteral("User Login Information:"), userPage));
    userLayout->addWidget(wrapped(QStringLiteral("Please enter information for creating a user login.  Your user login "
                                                 "will be used to track information within the software on a per user "
                                                 "basis."),
                                  userPage));
    userLayout->addLayout(userForm);
    userLayout->addStretch(1);

    // Page 2: the facility, from the config row.
    auto* facilityPage = new QWidget(m_pages);
    EdFacility = lineEdit(facilityPage, "EdFacility", 60);
    EdAddress1 = lineEdit(facilityPage, "EdAddress1", 60);
    EdCity = lineEdit(facilityPage, "EdCity", 40);
    EdState = lineEdit(facilityPage, "EdState", 20);
    EdZip = lineEdit(facilityPage, "EdZip", 10);
    EdPhone = lineEdit(facilityPage, "EdPhone", 15);
    auto* facilityForm = new QFormLayout;
    addRow(facilityForm, QStringLiteral("Facility Name:"), EdFacility);
    addRow(facilityForm, QStringLiteral("Address &1:"), EdAddress1);
    addRow(facilityForm, QStringLiteral("&City:"), EdCity);
    addRow(facilityForm, QStringLiteral("&State:"), EdState);
    addRow(facilityForm, QStringLiteral("&Zip:"), EdZip);
    addRow(facilityForm, QStringLiteral("&Phone:"), EdPhone);
    auto* facilityLayout = new QVBoxLayout(facilityPage);
    facilityLayout->addWidget(heading(QStringLiteral("Facility/Organization Information:"), facilityPage));
    facilityLayout->addWidget(wrapped(QStringLiteral("Information about your Facility or Organization.  This information "
                                                     "will print on letters generated within the software and can be "
                                                     "changed later."),
                                      facilityPage));
    facilityLayout->addLayout(facilityForm);
    facilityLayout->addStretch(1);
    // With no config row the facility fields just stay blank.
    if (m_config.first()) {
        EdFacility->setText(m_config["NAME"].asString());
        EdAddress1->setText(m_config["ADDRESS1"].asString());
        EdCity->setText(m_config["CITY"].asString());
        EdState->setText(m_config["STATE"].asString());
        EdZip->setText(m_config["ZIP"].asString());
        EdPhone->setText(m_config["PHONE"].asString());
    }

    // The order matters: showPage() and BtnNextClick() take index 0 to be the login page, and the
    // last page is the one that finishes.
    m_pages->addWidget(userPage);
    m_pages->addWidget(facilityPage);

    BtnBack = new QPushButton(QStringLiteral("<  &Back"), this);
    BtnBack->setObjectName(QStringLiteral("BtnBack"));
    BtnNext = new QPushButton(QStringLiteral("&Next  >"), this);
    BtnNext->setObjectName(QStringLiteral("BtnNext"));
    BtnNext->setDefault(true);
    BtnCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    BtnCancel->setObjectName(QStringLiteral("BtnCancel"));
    connect(BtnBack, &QPushButton::clicked, this, &TFrmSetup::BtnBackClick);
    connect(BtnNext, &QPushButton::clicked, this, &TFrmSetup::BtnNextClick);
    // reject() is virtual, so Cancel reaches the override below. QDialog sends the Escape key
    // there as well.
    connect(BtnCancel, &QPushButton::clicked, this, &TFrmSetup::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(BtnBack);
    buttons->addWidget(BtnNext);
    buttons->addSpacing(12);
    buttons->addWidget(BtnCancel);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(banner);
    layout->addWidget(m_pages, 1);
    layout->addLayout(buttons);
    setMinimumWidth(480);
    showPage(0);
}

// The values are matched to SetupAnswers by position alone. All of them are strings, so a swapped
// pair would still compile and end up in the wrong fields. The texts are returned as typed,
// without trimming.
SetupAnswers TFrmSetup::answers() const
{
    return {EdInitials->text(), EdName->text(), EdPassword->text(), EdEmail->text(), EdFacility->text(),
            EdAddress1->text(), EdCity->text(),  EdState->text(),    EdZip->text(),   EdPhone->text()};
}

int TFrmSetup::pageIndex() const { return m_pages->currentIndex(); }

// Keeps the buttons in step with the page. With two pages, index 1 equals count() - 1, so Next
// reads Finish there, while Back is enabled only above index 0. The page's first field gets the
// focus with its text selected, so typing replaces it.
void TFrmSetup::showPage(int index)
{
    m_pages->setCurrentIndex(index);
    const bool last = index == m_pages->count() - 1;
    BtnBack->setEnabled(index > 0);
    BtnNext->setText(last ? QStringLiteral("&Finish") : QStringLiteral("&Next  >"));
    QLineEdit* first = index == 0 ? EdInitials : EdFacility;
    first->setFocus();
    first->selectAll();
}

// The slot is public and can be called while the button is disabled, so the index is tested again
// to keep it from going below 0.
void TFrmSetup::BtnBackClick()
{
    if (pageIndex() > 0)
        showPage(pageIndex() - 1);
}

// Both checks apply to the login page only and are skipped for blank initials, so a blank login
// page moves on to the facility page.
void TFrmSetup::BtnNextClick()
{
    // Spaces around the initials do not count for the checks: " AB" is tested as "AB", and spaces
    // alone count as empty.
    const QString initials = EdInitials->text().trimmed();
    if (pageIndex() == 0 && !initials.isEmpty() && !IsUsableUserFileNo(initials)) {
        // The initials become the user's number, which names the user's files in Users/.
        warn(QStringLiteral("Your Initials may not begin with a period or hold any of / \\ : * ? \" < > |."));
        showPage(0);
        return;
    }
    if (pageIndex() == 0 && !initials.isEmpty() && EdPassword->text().isEmpty()) {
        // The user made here is at level 10 beside the administrator, and such a user
        // cannot sign in without a password once other users exist.
        inform(QStringLiteral("Please enter a login password.  A user with access level 10 needs one to sign in once "
                              "other users exist."));
        showPage(0);
        EdPassword->setFocus();
        return;
    }
    // With two pages, page 0 is below count() - 1 = 1 and moves on, while page 1 saves.
    if (pageIndex() < m_pages->count() - 1)
        showPage(pageIndex() + 1);
    else
        finish();
}

void TFrmSetup::finish()
{
    QString error;
    if (!SaveSetup(m_config, m_users, answers(), &error)) {
        // The start cannot go on without the first administrator's row or the facility.
        qvr::error(QStringLiteral("The setup information could not be saved.  ") + error);
        // Set before the dialog closes, so that it is already in place when the caller gets
        // control back.
        OpenFailed = true;
        QDialog::reject();
        return;
    }
    accept();
}

// The config table is cancelled before the dialog closes, while m_users is left alone. finish()
// calls QDialog::reject() directly and so does not pass through here.
void TFrmSetup::reject()
{
    m_config.cancel();
    QDialog::reject();
}
