/*
 * Edits one account in a tabbed dialog, together with its notes, attachments and custom fields.
 * The constructor opens the detail tables on the account's key, builds the pages and copies the
 * row into the boxes. The account and its custom fields stay in the boxes until OK, when
 * stageAll() checks and writes them into the table buffers and one transaction posts both. Notes
 * and attachments are worked on directly through their own tables and dialogs. Closing the window
 * stages the boxes on trial to learn whether there is anything to ask about.
 */
#include "accounts/ui/account_window.h"

#include "accounts/account_detail_model.h"
#include "accounts/ui/claim_details.h"
#include "accounts/ui/links.h"
#include "accounts/ui/notes.h"

#include "admin/menu_access.h"
#include "admin/reference_rules.h"
#include "admin/session_user.h"
#include "admin/ui/carrier_props.h"
#include "core/helpers/table_helpers.h"
#include "core/helpers/text_helpers.h"
#include "core/process_state.h"
#include "core/services/message_service.h"
#include "core/settings/settings.h"
#include "core/storage/table_files.h"
#include "core/storage/transaction.h"
#include "richtext/ui/rich_text_box.h"
#include "ui/date_edit.h"
#include "ui/grid_layout.h"
#include "ui/qvr_place.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>

using namespace qvr;

namespace {

// A drop-down whose entries are read again each time it opens, so names changed in the
// configuration meanwhile show up.
class RefillComboBox : public QComboBox {
public:
    RefillComboBox(std::function<void()> refill, QWidget* parent) : QComboBox(parent), m_refill(std::move(refill)) {}
    void showPopup() override
    {
        // The refill has to come before the base class opens the list, or the popup would show the
        // old entries. It must also put the current choice back, as fillStatusList() does.
        m_refill();
        QComboBox::showPopup();
    }

private:
    std::function<void()> m_refill;
};

// Money as the boxes show it, and back: "$" and thousands separators are allowed, a
// bracketed or minus amount is negative, an empty box is zero.
QString moneyText(const Money& m)
{
    return m.toString(2);
}

// Turns the text of an amount box into Money. "($1,234.50)" loses its brackets and sets
// `negative`, then loses "$" and the comma, is parsed as 1234.50 and comes back as -1234.50. Blank
// text and "()" both give zero. False means that the remaining text is no number.
bool parseMoneyText(const QString& text, Money* out)
{
    QString t = text.trimmed();
    bool negative = false;
    if (t.startsWith(u'(') && t.endsWith(u')')) {
        negative = true;
        t = t.mid(1, t.size() - 2).trimmed();
    }
    t.remove(u'$').remove(u',').remove(u' ');
    if (t.isEmpty()) {
        *out = Money();
        return true;
    }
    if (!Money::parse(t, out))
        return false;
    if (negative)
        *out = -*out;
    return true;
}

QLabel* buddyLabel(const QString& caption, QWidget* field, QWidget* parent)
{
    auto* label = new QLabel(caption, parent);
    label->setBuddy(field);
    return label;
}

// One line per row, as the grids of the account show their rows.
void compactGrid(QTableView* grid)
{
    grid->setWordWrap(false);
    // Tab moves on to the next control; the arrow keys move within the grid.
    grid->setTabKeyNavigation(false);
    grid->verticalHeader()->hide();
    grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 6);
    grid->horizontalHeader()->setStretchLastSection(true);
}

void selectData(QComboBox* box, const QVariant& data)
{
    // findData() returns -1 for a value that is not in the list, and the box then shows no choice.
    // stageAll() skips a box without a choice, which is how a stored number that has no entry
    // survives a save.
    box->setCurrentIndex(box->findData(data));
}

// A payer typed where the account names its payer, not on file: asks whether to add it;
// on Yes starts the payer (the unique ID made from the text, the text as its name, payer
// group 1) and runs Payer Properties on it, whose OK posts it. Returns the new payer's
// ID, or empty when the user said No or cancelled Payer Properties (no payer is left).
QString AddTypedPayer(Table& payers, const QString& typed, QWidget* parent)
{
    if (typed.trimmed().isEmpty())
        return {};
    if (confirm(QString::fromLatin1(kPayerNotOnFile), MsgButtons::YesNo) != MsgAnswer::Yes)
        return {};
    // On success the new payer is a begun record in `payers` that is not yet posted. After a
    // failure cancel() drops what was begun, so the table can be used for the next lookup.
    if (!BeginTypedPayer(payers, typed)) {
        error(payers.lastError());
        payers.cancel();
        return {};
    }
    // Read while the new record is still current. Once Payer Properties has been cancelled the
    // record is gone and its ID could no longer be read.
    const QString id = payers["CARRIER"].asString();
    return RunPayerProperties(payers, parent) ? id : QString();
}

} // namespace

// ---------------------------------------------------------------------------------------

TFrmAccounts::TFrmAccounts(Table& accounts, AccountSnapshotFn snapshot, AccountSnapshot before, QWidget* parent)
    : TQVRDialog(parent), m_accounts(accounts), m_snapshot(std::move(snapshot)), m_before(std::move(before)),
      TblNotes(accounts.connection()), TblLinks(accounts.connection()), TblFields(accounts.connection()),
      TblCarriers(accounts.connection()), TblCarrierList(accounts.connection())
{
    setObjectName(QStringLiteral("FrmAccounts"));
    setWindowTitle(QStringLiteral("Edit Account"));
    setSizeGripEnabled(true);
    // Without a connection there is no data folder and the name stays empty. saveGridLayouts() and
    // restoreGridLayouts() do nothing in that case.
    m_settingsFile = accounts.connection()
                         ? UserSettings::filePath(accounts.connection()->dataFolder(), SessionSettingsNo())
                         : QString();
    Placement1 = new TQVRPlace(this);
    Placement1->setObjectName(QStringLiteral("Placement1"));
    Placement1->setIniFileName(m_settingsFile);
    Placement1->setEntry(QStringLiteral("FrmAccounts"));

    // Group and number form the key that the notes, attachments and custom fields are found by.
    // They must be read before openTables(), which sets its ranges from them, and new notes and
    // attachments are given the same pair.
    m_group = m_accounts["ACTGRPORD"].asFloat();
    m_number = m_accounts["ACTNUMBER"].asString();
    // The picture of the account before any edit, which RecordAccountSaved() receives after the
    // save. It has to be taken now, while the row still holds its old values. The caller's picture
    // wins, then the caller's snapshot function, then the plain row snapshot.
    if (m_before.isEmpty())
        m_before = m_snapshot ? m_snapshot(m_accounts) : AccountRowSnapshot(m_accounts);

    // Comes before the pages are built: the insurance page fills its payer list from
    // TblCarrierList, and the custom page takes text widths from TblFields.
    openTables();

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    const auto page = [this](const char* name, const QString& caption) {
        auto* w = new QWidget;
        w->setObjectName(QString::fromLatin1(name));
        PageControl1->addTab(w, caption);
        return w;
    };
    // The order of these calls is the order of the tabs, and showPage() uses the value of an
    // EditAccountPage as the tab index. A page added or moved here needs the same change in that
    // enumeration.
    buildAccountPage(page("TabAccount", QStringLiteral("Account Information")));
    buildInsurancePage(page("TabInsurance", QStringLiteral("Insurance/Medical")));
    buildNotesPage(page("TabNotes", QStringLiteral("Notes")));
    buildAttachmentsPage(page("TabAttachments", QStringLiteral("Attachments")));
    buildCustomPage(page("TabCustomFields", QStringLiteral("Custom Fields")));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(PageControl1, 1);
    layout->addWidget(okCancelButtons(this, [this] { BtnOKClick(); }));

    // The boxes and grid models must exist before the account is loaded and the column widths are
    // restored. The size set last is a default; the stored placement is applied when the window is
    // first shown.
    loadAccount();
    restoreGridLayouts();
    resize(760, 560);
}

TFrmAccounts::~TFrmAccounts() = default;

// Opens the detail tables of the account's group and the two payer tables. The chain stops at the
// first failure, so later tables may stay closed, and the other methods test isOpen() before using
// a detail table. RunEditAccount() reads the overall result through tablesOpen() and does not show
// the window if it is false.
void TFrmAccounts::openTables()
{
    const auto detail = [this](Table& t, GroupTable which) {
        // The range below is given as group and number, so the index with that key has to be
        // chosen first. With both ends equal the table shows just the rows of this one account.
        t.setIndexName(QStringLiteral("ORDACTNUMBER"));
        return OpenGroupTable(t, which, m_group) && t.setRange({m_group, m_number}, {m_group, m_number});
    };
    // The payer file is opened twice because two orders are needed at once. TblCarriers finds a
    // payer by its ID and takes new ones, while TblCarrierList supplies the drop-down sorted by
    // name and its cursor may run through the file freely.
    TblCarriers.setIndexName(QStringLiteral("CARRIER"));
    TblCarrierList.setIndexName(QStringLiteral("NAME"));
    m_tablesOpen = detail(TblNotes, GroupTable::Notes) && detail(TblLinks, GroupTable::Links) &&
                   detail(TblFields, GroupTable::Fields) && OpenCarriers(TblCarriers) && OpenCarriers(TblCarrierList);
}

void TFrmAccounts::buildAccountPage(QWidget* page)
{
    const auto line = [this](const char* name, const char* field) {
        auto* box = new QLineEdit(this);
        box->setObjectName(QString::fromLatin1(name));
        const int i = m_accounts.fieldIndex(field);
        // The box accepts as many characters as the field can hold. A field that is not found, or
        // that has no fixed width, leaves Qt's default limit.
        if (i >= 0 && m_accounts.fieldDef(i).width > 0)
            box->setMaxLength(m_accounts.fieldDef(i).width);
        return box;
    };
    const auto memo = [this](const char* name, int lines) {
        auto* box = new QPlainTextEdit(this);
        box->setObjectName(QString::fromLatin1(name));
        // Tab moves on to the next box instead of putting a tab character into the address or
        // note.
        box->setTabChangesFocus(true);
        box->setFixedHeight(box->fontMetrics().lineSpacing() * lines + 10);
        return box;
    };
    const auto picker = [this](const char* name) {
        auto* box = new DateEdit(this);
        box->setObjectName(QString::fromLatin1(name));
        return box;
    };
    const auto money = [this](const char* name) {
        auto* box = new QLineEdit(this);
        box->setObjectName(QString::fromLatin1(name));
        box->setAlignment(Qt::AlignRight);
        box->setMaxLength(20);
        return box;
    };

    // Patient
    auto* patient = new QGroupBox(QStringLiteral("&Patient:"), page);
    patient->setObjectName(QStringLiteral("GrpBxPatient"));
    LblAccountNumber = new QLabel(this);
    LblAccountNumber->setObjectName(QStringLiteral("LblAccountNumber"));
    LblAccountNumber->setTextInteractionFlags(Qt::TextSelectableByMouse);
    EdPatName = line("EdPatName", "PATNAME");
    EdSSN = line("EdSSN", "PATSSN");
    MemoAddress = memo("MemoAddress", 3);
    EdPhone = line("EdPhone", "PATPHONE");
    auto* patientForm = new QFormLayout(patient);
    patientForm->addRow(new QLabel(QStringLiteral("Account Number:"), this), LblAccountNumber);
    patientForm->addRow(buddyLabel(QStringLiteral("Patient Name:"), EdPatName, this), EdPatName);
    patientForm->addRow(buddyLabel(QStringLiteral("SSN:"), EdSSN, this), EdSSN);
    patientForm->addRow(buddyLabel(QStringLiteral("Address:"), MemoAddress, this), MemoAddress);
    patientForm->addRow(buddyLabel(QStringLiteral("Phone:"), EdPhone, this), EdPhone);

    // Claim
    auto* claim = new QGroupBox(QStringLiteral("&Claim Information:"), page);
    claim->setObjectName(QStringLiteral("GrpBxClaim"));
    EdClaimNumber = line("EdClaimNumber", "CLAIMNUMBER");
    CmBxClaimStatus = new QComboBox(this);
    CmBxClaimStatus->setObjectName(QStringLiteral("CmBxClaimStatus"));
    // Keeps long code descriptions from widening the page: the box is sized for 18 characters
    // instead of for its longest entry.
    CmBxClaimStatus->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    CmBxClaimStatus->setMinimumContentsLength(18);
    EdTotalChgs = money("EdTotalChgs");
    EdTotalPatient = money("EdTotalPatient");
    EdTotalAdj = money("EdTotalAdj");
    EdTotalPaid = money("EdTotalPaid");
    BtnClaimDetails = new QPushButton(QStringLiteral("Claim Details..."), this);
    BtnClaimDetails->setObjectName(QStringLiteral("BtnClaimDetails"));
    // Push buttons in a QDialog are auto-default unless told otherwise, and Enter would then press
    // this one when it has the focus or is next in line. The other buttons on the pages are set
    // the same way, which leaves Enter to the dialog's own buttons.
    BtnClaimDetails->setAutoDefault(false);
    connect(BtnClaimDetails, &QPushButton::clicked, this, [this] {
        TFrmViewClaim viewer(m_accounts, this);
        if (viewer.tablesOpen())
            viewer.exec();
    });
    auto* claimForm = new QFormLayout(claim);
    claimForm->addRow(buddyLabel(QStringLiteral("Claim #:"), EdClaimNumber, this), EdClaimNumber);
    claimForm->addRow(buddyLabel(QStringLiteral("Status:"), CmBxClaimStatus, this), CmBxClaimStatus);
    claimForm->addRow(buddyLabel(QStringLiteral("Total Charges:"), EdTotalChgs, this), EdTotalChgs);
    claimForm->addRow(buddyLabel(QStringLiteral("Patient Resp:"), EdTotalPatient, this), EdTotalPatient);
    claimForm->addRow(buddyLabel(QStringLiteral("Other Adj:"), EdTotalAdj, this), EdTotalAdj);
    claimForm->addRow(buddyLabel(QStringLiteral("Total Paid:"), EdTotalPaid, this), EdTotalPaid);
    claimForm->addRow(QString(), BtnClaimDetails);

    // Account status
    auto* status = new QGroupBox(QStringLiteral("Account Status "), page);
    status->setObjectName(QStringLiteral("GrpBxStatus"));
    CmBxStatus = new RefillComboBox([this] { fillStatusList(); }, this);
    CmBxStatus->setObjectName(QStringLiteral("CmBxStatus"));
    DtFollowUp = picker("DtFollowUp");
    CmBxUser = new QComboBox(this);
    CmBxUser->setObjectName(QStringLiteral("CmBxUser"));
    DtPlacement = picker("DtPlacement");
    CmBxPriority = new RefillComboBox([this] { fillPriorityList(); }, this);
    CmBxPriority->setObjectName(QStringLiteral("CmBxPriority"));
    CmBxDenial = new QComboBox(this);
    CmBxDenial->setObjectName(QStringLiteral("CmBxDenial"));
    MemoStatNote = memo("MemoStatNote", 3);
    EdRecovered = money("EdRecovered");
    DtRecovered = picker("DtRecovered");
    CkBxActive = new QCheckBox(QStringLiteral("Account is Active"), this);
    CkBxActive->setObjectName(QStringLiteral("CkBxActive"));
    auto* statusGrid = new QGridLayout(status);
    int r = 0;
    // Adds a caption and its box on row `r` and moves on. The nine calls below fill rows 0 to 8,
    // so the Active box lands on row 9 and row 10 takes up the spare height.
    const auto statusRow = [&](const QString& caption, QWidget* field) {
        statusGrid->addWidget(buddyLabel(caption, field, this), r, 0);
        statusGrid->addWidget(field, r, 1);
        ++r;
    };
    statusRow(QStringLiteral("Account Status:"), CmBxStatus);
    statusRow(QStringLiteral("Follow-up Date:"), DtFollowUp);
    statusRow(QStringLiteral("Assigned To:"), CmBxUser);
    statusRow(QStringLiteral("Placement Date:"), DtPlacement);
    statusRow(QStringLiteral("Priority Level:"), CmBxPriority);
    statusRow(QStringLiteral("Denial Type:"), CmBxDenial);
    statusRow(QStringLiteral("Status Note:"), MemoStatNote);
    statusRow(QStringLiteral("Amount Recovered:"), EdRecovered);
    statusRow(QStringLiteral("Date Recovered:"), DtRecovered);
    statusGrid->addWidget(CkBxActive, r, 1);
    statusGrid->setRowStretch(r + 1, 1);
    statusGrid->setColumnStretch(1, 1);

    auto* left = new QVBoxLayout;
    left->addWidget(patient);
    left->addWidget(claim);
    left->addStretch(1);
    auto* layout = new QHBoxLayout(page);
    layout->addLayout(left, 1);
    layout->addWidget(status, 1);

    // Each call places the second widget directly behind the first, so the calls must run in this
    // sequence to form one chain. A new box has to be linked in at its place, or Tab reaches it
    // out of order.
    setTabOrder(EdPatName, EdSSN);
    setTabOrder(EdSSN, MemoAddress);
    setTabOrder(MemoAddress, EdPhone);
    setTabOrder(EdPhone, EdClaimNumber);
    setTabOrder(EdClaimNumber, CmBxClaimStatus);
    setTabOrder(CmBxClaimStatus, EdTotalChgs);
    setTabOrder(EdTotalChgs, EdTotalPatient);
    setTabOrder(EdTotalPatient, EdTotalAdj);
    setTabOrder(EdTotalAdj, EdTotalPaid);
    setTabOrder(EdTotalPaid, CmBxStatus);
    setTabOrder(CmBxStatus, DtFollowUp);
    setTabOrder(DtFollowUp, CmBxUser);
    setTabOrder(CmBxUser, DtPlacement);
    setTabOrder(DtPlacement, CmBxPriority);
    setTabOrder(CmBxPriority, CmBxDenial);
    setTabOrder(CmBxDenial, MemoStatNote);
    setTabOrder(MemoStatNote, EdRecovered);
    setTabOrder(EdRecovered, DtRecovered);
    setTabOrder(DtRecovered, CkBxActive);
}

// Builds one set of policy boxes that serves all three policies; the buttons above them choose
// which policy is shown. The medical boxes below belong to the account as a whole and do not
// change with the buttons.
void TFrmAccounts::buildInsurancePage(QWidget* page)
{
    const auto line = [this](const char* name, int width) {
        auto* box = new QLineEdit(this);
        box->setObjectName(QString::fromLatin1(name));
        box->setMaxLength(width);
        return box;
    };
    const auto picker = [this](const char* name) {
        auto* box = new DateEdit(this);
        box->setObjectName(QString::fromLatin1(name));
        return box;
    };

    auto* insurance = new QGroupBox(QStringLiteral("Insurance Policy Information"), page);
    insurance->setObjectName(QStringLiteral("GrpBxInsurance"));
    GrpPolicies = new QButtonGroup(this);
    GrpPolicies->setExclusive(true);
    const auto policyButton = [this](const char* name, const QString& caption, int policy) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setCheckable(true);
        b->setAutoDefault(false);
        // The policy number 1, 2 or 3 becomes the button's id. idClicked passes it to
        // BtnPolicyClick(), and the same number is used with m_policies.
        GrpPolicies->addButton(b, policy);
        return b;
    };
    BtnPrimary = policyButton("BtnPrimary", QStringLiteral("Primary"), 1);
    BtnSecondary = policyButton("BtnSecondary", QStringLiteral("Secondary"), 2);
    BtnTertiary = policyButton("BtnTertiary", QStringLiteral("Tertiary"), 3);
    // Has to agree with loadAccount(), which starts by showing policy 1.
    BtnPrimary->setChecked(true);
    connect(GrpPolicies, &QButtonGroup::idClicked, this, &TFrmAccounts::BtnPolicyClick);

    EdPolicy = line("EdPolicy", 80);
    EdEmployer = line("EdEmployer", 60);
    EdInsured = line("EdInsured", 80);
    DtEffective = picker("DtEffective");
    DtFiling = picker("DtFiling");

    CmBxPayer = new QComboBox(this);
    CmBxPayer->setObjectName(QStringLiteral("CmBxPayer"));
    CmBxPayer->setEditable(true);
    // Enter in the edit line must not add the typed text to the list. Payers get into the list
    // through the payer table alone.
    CmBxPayer->setInsertPolicy(QComboBox::NoInsert);
    CmBxPayer->setCompleter(nullptr); // a typed name must not turn into some other payer's ID
    CmBxPayer->lineEdit()->setMaxLength(80);
    m_payerModel =
        new AccountDetailModel(PayerDropDownColumns(QStringLiteral("Payer Name"), QStringLiteral("Payer ID")), this);
    auto* payerView = new QTableView(this);
    payerView->setObjectName(QStringLiteral("GridPayers"));
    payerView->setSelectionBehavior(QAbstractItemView::SelectRows);
    compactGrid(payerView);
    payerView->setMinimumWidth(560);
    CmBxPayer->setModel(m_payerModel);
    CmBxPayer->setView(payerView);
    // Column 1 is what the box shows, that is the payer's ID, although the list is sorted by name.
    // CmBxPayerActivated() reads the same column, so the two must change together.
    CmBxPayer->setModelColumn(1);
    if (TblCarrierList.isOpen())
        m_payerModel->reload(TblCarrierList);
    connect(CmBxPayer, &QComboBox::activated, this, &TFrmAccounts::CmBxPayerActivated);
    // Qt sends editingFinished on Enter and when the edit line loses the focus. A typed payer is
    // therefore checked as soon as the user leaves the box; the slot ignores the result, which
    // matters to the policy buttons and OK.
    connect(CmBxPayer->lineEdit(), &QLineEdit::editingFinished, this, [this] { CmBxPayerExit(); });

    MemoPayerDetails = new QPlainTextEdit(this);
    MemoPayerDetails->setObjectName(QStringLiteral("MemoPayerDetails"));
    MemoPayerDetails->setReadOnly(true);
    // The details only repeat what the payer's record says, so Tab passes them by.
    MemoPayerDetails->setFocusPolicy(Qt::NoFocus);
    MemoPayerDetails->setFixedHeight(MemoPayerDetails->fontMetrics().lineSpacing() * 6 + 10);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(BtnPrimary);
    buttons->addWidget(BtnSecondary);
    buttons->addWidget(BtnTertiary);
    buttons->addStretch(1);
    auto* form = new QFormLayout;
    form->addRow(buddyLabel(QStringLiteral("Policy #:"), EdPolicy, this), EdPolicy);
    form->addRow(buddyLabel(QStringLiteral("Employer:"), EdEmployer, this), EdEmployer);
    form->addRow(buddyLabel(QStringLiteral("Insured Name:"), EdInsured, this), EdInsured);
    auto* dates = new QHBoxLayout;
    dates->addWidget(DtEffective);
    dates->addSpacing(12);
    dates->addWidget(buddyLabel(QStringLiteral("Claim Filing Date:"), DtFiling, this));
    dates->addWidget(DtFiling);
    dates->addStretch(1);
    form->addRow(buddyLabel(QStringLiteral("Effective Date:"), DtEffective, this), dates);
    form->addRow(buddyLabel(QStringLiteral("Payer:"), CmBxPayer, this), CmBxPayer);
    form->addRow(QString(), MemoPayerDetails);
    auto* insuranceLayout = new QVBoxLayout(insurance);
    insuranceLayout->addLayout(buttons);
    insuranceLayout->addLayout(form);

    auto* medical = new QGroupBox(QStringLiteral("&Medical Information:"), page);
    medical->setObjectName(QStringLiteral("GrpBxMedical"));
    DtAdmit = picker("DtAdmit");
    DtDischarge = picker("DtDischarge");
    EdProcCode = line("EdProcCode", 50);
    EdDRG = line("EdDRG", 50);
    EdAttendPhy = line("EdAttendPhy", 60);
    auto* medicalForm = new QFormLayout(medical);
    auto* stay = new QHBoxLayout;
    stay->addWidget(DtAdmit);
    stay->addSpacing(12);
    stay->addWidget(buddyLabel(QStringLiteral("Discharge Date:"), DtDischarge, this));
    stay->addWidget(DtDischarge);
    stay->addStretch(1);
    medicalForm->addRow(buddyLabel(QStringLiteral("Admission Date:"), DtAdmit, this), stay);
    medicalForm->addRow(buddyLabel(QStringLiteral("Procedure Codes:"), EdProcCode, this), EdProcCode);
    medicalForm->addRow(buddyLabel(QStringLiteral("DRG Code:"), EdDRG, this), EdDRG);
    medicalForm->addRow(buddyLabel(QStringLiteral("Attending Physician:"), EdAttendPhy, this), EdAttendPhy);

    auto* layout = new QVBoxLayout(page);
    layout->addWidget(insurance);
    layout->addWidget(medical);
    layout->addStretch(1);

    setTabOrder(BtnPrimary, BtnSecondary);
    setTabOrder(BtnSecondary, BtnTertiary);
    setTabOrder(BtnTertiary, EdPolicy);
    setTabOrder(EdPolicy, EdEmployer);
    setTabOrder(EdEmployer, EdInsured);
    setTabOrder(EdInsured, DtEffective);
    setTabOrder(DtEffective, DtFiling);
    setTabOrder(DtFiling, CmBxPayer);
    setTabOrder(CmBxPayer, DtAdmit);
    setTabOrder(DtAdmit, DtDischarge);
    setTabOrder(DtDischarge, EdProcCode);
    setTabOrder(EdProcCode, EdDRG);
    setTabOrder(EdDRG, EdAttendPhy);
}

void TFrmAccounts::buildNotesPage(QWidget* page)
{
    GridNotes = new QTableView(page);
    GridNotes->setObjectName(QStringLiteral("GridNotes"));
    GridNotes->setSelectionBehavior(QAbstractItemView::SelectRows);
    GridNotes->setSelectionMode(QAbstractItemView::SingleSelection);
    GridNotes->setEditTriggers(QAbstractItemView::NoEditTriggers);
    compactGrid(GridNotes);
    m_notesModel = new AccountDetailModel({{QStringLiteral("Note Date"), QStringLiteral("DATE")},
                                           {QStringLiteral("Note Description"), QStringLiteral("NOTEDESC")}},
                                          this);
    GridNotes->setModel(m_notesModel);
    GridNotes->setColumnWidth(0, 90);
    // Must follow setModel(), since a view gets a new selection model with its model and a
    // connection to the old one would be lost.
    connect(GridNotes->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] { noteRowChanged(); });
    connect(GridNotes, &QTableView::doubleClicked, this, &TFrmAccounts::BtnEditNoteClick);

    EdNoteBody = new RichTextBox(page);
    EdNoteBody->setObjectName(QStringLiteral("EdNoteBody"));
    EdNoteBody->setFormatBarVisible(false);
    EdNoteBody->setEditable(false);
    // The body is read-only here. The filter catches key presses in it, and eventFilter() turns
    // typing into the Edit command.
    EdNoteBody->textArea()->installEventFilter(this);

    const auto button = [page](const char* name, const QString& caption) {
        auto* b = new QPushButton(caption, page);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        return b;
    };
    BtnNewNote = button("BtnNewNote", QStringLiteral("New..."));
    BtnEditNote = button("BtnEditNote", QStringLiteral("Edit..."));
    BtnDeleteNote = button("BtnDeleteNote", QStringLiteral("Delete..."));
    connect(BtnNewNote, &QPushButton::clicked, this, &TFrmAccounts::BtnNewNoteClick);
    connect(BtnEditNote, &QPushButton::clicked, this, &TFrmAccounts::BtnEditNoteClick);
    connect(BtnDeleteNote, &QPushButton::clicked, this, &TFrmAccounts::BtnDeleteNoteClick);

    ActNewNote = new QAction(QStringLiteral("New N&ote..."), this);
    ActNewNote->setObjectName(QStringLiteral("ActNewNote"));
    ActEditNote = new QAction(QStringLiteral("&Edit Note..."), this);
    ActEditNote->setObjectName(QStringLiteral("ActEditNote"));
    ActDeleteNote = new QAction(QStringLiteral("Delete Note"), this);
    ActDeleteNote->setObjectName(QStringLiteral("ActDeleteNote"));
    connect(ActNewNote, &QAction::triggered, this, &TFrmAccounts::BtnNewNoteClick);
    connect(ActEditNote, &QAction::triggered, this, &TFrmAccounts::BtnEditNoteClick);
    connect(ActDeleteNote, &QAction::triggered, this, &TFrmAccounts::BtnDeleteNoteClick);
    GridNotes->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(GridNotes, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        // The entries are set each time the menu opens, from the same test that the commands make.
        // New stays available without any note.
        const bool belongs = noteBelongs();
        ActEditNote->setEnabled(belongs);
        ActDeleteNote->setEnabled(belongs);
        QMenu menu(this);
        menu.addActions({ActNewNote, ActEditNote, ActDeleteNote});
        menu.exec(GridNotes->viewport()->mapToGlobal(at));
    });

    auto* buttons = new QVBoxLayout;
    buttons->addWidget(BtnNewNote);
    buttons->addWidget(BtnEditNote);
    buttons->addWidget(BtnDeleteNote);
    buttons->addStretch(1);
    auto* top = new QHBoxLayout;
    top->addWidget(GridNotes, 1);
    top->addLayout(buttons);
    auto* layout = new QVBoxLayout(page);
    layout->addLayout(top, 1);
    layout->addWidget(EdNoteBody, 1);
    setTabOrder(GridNotes, BtnNewNote);
    setTabOrder(BtnNewNote, BtnEditNote);
    setTabOrder(BtnEditNote, BtnDeleteNote);
    setTabOrder(BtnDeleteNote, EdNoteBody->textArea());
}

void TFrmAccounts::buildAttachmentsPage(QWidget* page)
{
    GridAttachments = new QTableView(page);
    GridAttachments->setObjectName(QStringLiteral("GridAttachments"));
    GridAttachments->setSelectionBehavior(QAbstractItemView::SelectRows);
    GridAttachments->setSelectionMode(QAbstractItemView::SingleSelection);
    GridAttachments->setEditTriggers(QAbstractItemView::NoEditTriggers);
    compactGrid(GridAttachments);
    m_linksModel = new AccountDetailModel({{QStringLiteral("Description"), QStringLiteral("DESC")},
                                           {QStringLiteral("Document Link"), QStringLiteral("LINK")},
                                           {QStringLiteral("Date Added"), QStringLiteral("DATEADD")},
                                           {QStringLiteral("Added By"), QStringLiteral("ADDEDBY")}},
                                          this);
    GridAttachments->setModel(m_linksModel);
    GridAttachments->setColumnWidth(0, 170);
    GridAttachments->setColumnWidth(1, 260);
    GridAttachments->setColumnWidth(2, 90);
    // Connected after setModel() for the same reason as in the notes grid: the selection model
    // belongs to the model that is set.
    connect(GridAttachments->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { linkRowChanged(); });
    // A double-click opens the document here, while in the notes grid it edits the row.
    connect(GridAttachments, &QTableView::doubleClicked, this, &TFrmAccounts::BtnOpenLinkClick);

    const auto button = [page](const char* name, const QString& caption) {
        auto* b = new QPushButton(caption, page);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        return b;
    };
    BtnNewLink = button("BtnNewLink", QStringLiteral("New..."));
    BtnEditLink = button("BtnEditLink", QStringLiteral("Edit..."));
    BtnDeleteLink = button("BtnDeleteLink", QStringLiteral("Delete..."));
    BtnOpenLink = button("BtnOpenLink", QStringLiteral("Open..."));
    connect(BtnNewLink, &QPushButton::clicked, this, &TFrmAccounts::BtnNewLinkClick);
    connect(BtnEditLink, &QPushButton::clicked, this, &TFrmAccounts::BtnEditLinkClick);
    connect(BtnDeleteLink, &QPushButton::clicked, this, &TFrmAccounts::BtnDeleteLinkClick);
    connect(BtnOpenLink, &QPushButton::clicked, this, &TFrmAccounts::BtnOpenLinkClick);

    ActNewLink = new QAction(QStringLiteral("New &Attachment"), this);
    ActNewLink->setObjectName(QStringLiteral("ActNewLink"));
    ActEditLink = new QAction(QStringLiteral("&Edit Attachment..."), this);
    ActEditLink->setObjectName(QStringLiteral("ActEditLink"));
    ActDeleteLink = new QAction(QStringLiteral("Delete Attachment"), this);
    ActDeleteLink->setObjectName(QStringLiteral("ActDeleteLink"));
    connect(ActNewLink, &QAction::triggered, this, &TFrmAccounts::BtnNewLinkClick);
    connect(ActEditLink, &QAction::triggered, this, &TFrmAccounts::BtnEditLinkClick);
    connect(ActDeleteLink, &QAction::triggered, this, &TFrmAccounts::BtnDeleteLinkClick);
    GridAttachments->setContextMenuPolicy(Qt::CustomContextMenu);
    // Nothing is enabled or disabled at this point, unlike in the notes menu; linkRowChanged()
    // keeps these actions up to date.
    connect(GridAttachments, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        QMenu menu(this);
        menu.addActions({ActNewLink, ActEditLink, ActDeleteLink});
        menu.exec(GridAttachments->viewport()->mapToGlobal(at));
    });

    auto* buttons = new QVBoxLayout;
    buttons->addWidget(BtnNewLink);
    buttons->addWidget(BtnEditLink);
    buttons->addWidget(BtnDeleteLink);
    buttons->addWidget(BtnOpenLink);
    buttons->addStretch(1);
    auto* layout = new QHBoxLayout(page);
    layout->addWidget(GridAttachments, 1);
    layout->addLayout(buttons);
    setTabOrder(GridAttachments, BtnNewLink);
    setTabOrder(BtnNewLink, BtnEditLink);
    setTabOrder(BtnEditLink, BtnDeleteLink);
    setTabOrder(BtnDeleteLink, BtnOpenLink);
}

// Builds one row for each custom field that the configuration defines: a tick box for a Bool field
// and an edit line for the others. The page has no fixed layout, so it can grow beyond the window
// and sits in a scroll area.
void TFrmAccounts::buildCustomPage(QWidget* page)
{
    Table config(m_accounts.connection());
    // The conditions run from left to right, so the file is opened only with a connection and read
    // only once it is open. If any of them fails, the definitions are asked for with a null table.
    const bool configOpen = m_accounts.connection() && OpenConfig(config) && config.first();
    m_customDefs = CustomFieldDefs(configOpen ? &config : nullptr);

    ScrollCustom = new QScrollArea(page);
    ScrollCustom->setObjectName(QStringLiteral("ScrollCustom"));
    ScrollCustom->setWidgetResizable(true);
    ScrollCustom->setFrameShape(QFrame::NoFrame);
    auto* inner = new QWidget;
    auto* form = new QFormLayout(inner);
    QWidget* previous = nullptr;
    for (const CustomFieldDef& def : m_customDefs) {
        QWidget* edit = nullptr;
        if (def.kind == CustomFieldKind::Bool) {
            auto* box = new QCheckBox(inner);
            box->setObjectName(QStringLiteral("CkBx") + def.field);
            edit = box;
        } else {
            auto* box = new QLineEdit(inner);
            box->setObjectName(QStringLiteral("Ed") + def.field);
            const int i = TblFields.isOpen() ? TblFields.fieldIndex(def.field) : -1;
            // A number field is given room for 30 typed characters, since its column width says
            // nothing about the length of its text. Text fields follow the column, and keep Qt's
            // limit when TblFields is closed or lacks the field.
            if (def.kind == CustomFieldKind::Number)
                box->setMaxLength(30);
            else if (i >= 0 && TblFields.fieldDef(i).width > 0)
                box->setMaxLength(TblFields.fieldDef(i).width);
            edit = box;
        }
        // An unlabelled field still needs a name the user can tell apart.
        auto* label = new QLabel((def.label.isEmpty() ? def.field : def.label) + u':', inner);
        label->setObjectName(QStringLiteral("Lbl") + def.field);
        label->setBuddy(edit);
        form->addRow(label, edit);
        if (previous)
            setTabOrder(previous, edit);
        previous = edit;
        // Keeps m_customEdits in step with m_customDefs: entry i of one belongs to entry i of the
        // other. loadAccount() and stageAll() depend on that, so a definition may not be skipped
        // in this loop.
        m_customEdits.append(edit);
    }
    ScrollCustom->setWidget(inner);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(ScrollCustom);
}

// ---------------------------------------------------------------------------------------

void TFrmAccounts::fillStatusList()
{
    // The choice is remembered by its number, because its position and name may both have changed
    // in the new list. While the box is still empty, on the first fill, the number stored in the
    // account is used.
    const QVariant current =
        CmBxStatus->count() ? CmBxStatus->currentData() : QVariant(m_accounts["STATTYPE"].asInteger());
    QStringList list;
    if (m_accounts.connection())
        ListStatusTypes(*m_accounts.connection(), list, true);
    // Clearing and refilling changes the current index several times. The blocker keeps those
    // passing states from going out as signals.
    const QSignalBlocker block(CmBxStatus);
    CmBxStatus->clear();
    // Field 1 of an entry is the text shown and field 2 the number stored in the account. The
    // number goes in as item data, where selectData() and stageAll() look for it.
    for (const QString& entry : list)
        CmBxStatus->addItem(TabField(entry, 1), TabField(entry, 2).toLongLong());
    selectData(CmBxStatus, current);
}

void TFrmAccounts::fillPriorityList()
{
    // Works as in fillStatusList(): the current number is put back after the refill, or the stored
    // PRIORITY is used on the first fill.
    const QVariant current =
        CmBxPriority->count() ? CmBxPriority->currentData() : QVariant(m_accounts["PRIORITY"].asInteger());
    QStringList list;
    if (m_accounts.connection())
        ListPriorityLevels(*m_accounts.connection(), list, true);
    const QSignalBlocker block(CmBxPriority);
    CmBxPriority->clear();
    for (const QString& entry : list)
        CmBxPriority->addItem(TabField(entry, 1), TabField(entry, 2).toLongLong());
    selectData(CmBxPriority, current);
}

// Copies the account row and its custom fields into the boxes, then fills the notes and
// attachments. The lists are filled before their values are selected, as a value can only be found
// in a list that already holds it. stageAll() is the way back, so a field added here needs its
// counterpart there.
void TFrmAccounts::loadAccount()
{
    Table& a = m_accounts;
    LblAccountNumber->setText(m_number);
    EdPatName->setText(a["PATNAME"].asString());
    EdSSN->setText(a["PATSSN"].asString());
    MemoAddress->setPlainText(a["PATADDRESS"].asString());
    EdPhone->setText(a["PATPHONE"].asString());

    // Numbers that name no list entry (0, or a name since blanked) show no choice and are
    // kept as they are unless the user picks one.
    fillStatusList();
    selectData(CmBxStatus, a["STATTYPE"].asInteger());
    fillPriorityList();
    selectData(CmBxPriority, a["PRIORITY"].asInteger());

    if (a.connection()) {
        auto* users = new QStandardItemModel(0, 2, CmBxUser);
        users->setHorizontalHeaderLabels({QStringLiteral("Name"), QStringLiteral("User")});
        Table t(a.connection());
        t.setIndexName(QStringLiteral("EMPNAME"));
        if (OpenUsers(t)) {
            for (bool more = t.first(); more && !t.eof(); more = t.next()) {
                auto* name = new QStandardItem(t["EMPNAME"].asString());
                // findData() and currentData() use Qt::UserRole by default, so the key has to be
                // stored under that role for selectData() to find it. The name is what the closed
                // box shows.
                name->setData(t["EMPMSNUM"].asString(), Qt::UserRole);
                users->appendRow({name, new QStandardItem(t["EMPMSNUM"].asString())});
            }
        }
        auto* view = new QTreeView(CmBxUser);
        // The tree view is used as a two-column list here; without root decoration the rows are
        // not indented for expanders.
        view->setRootIsDecorated(false);
        view->setSelectionBehavior(QAbstractItemView::SelectRows);
        CmBxUser->setModel(users);
        CmBxUser->setView(view);

        Table denials(a.connection());
        denials.setIndexName(QStringLiteral("DENIALNO"));
        if (OpenDenialTypes(denials)) {
            for (bool more = denials.first(); more && !denials.eof(); more = denials.next())
                CmBxDenial->addItem(denials["DENIALDESC"].asString(), denials["DENIALNO"].asInteger());
        }

        Table codes(a.connection());
        codes.setIndexName(QStringLiteral("CODE"));
        // The blank first entry lets the user take the claim status away again, and it matches an
        // account that has none.
        CmBxClaimStatus->addItem(QString(), QString());
        if (OpenAnsiCLP02(codes)) {
            // The codes are numbers kept as text: listed in number order, not "19" before "2".
            QList<std::pair<QString, QString>> listed;
            for (bool more = codes.first(); more && !codes.eof(); more = codes.next())
                listed.append({codes["CODE"].asString(), codes["DESC"].asString()});
            // Codes with equal numbers keep their index order because the sort is stable. Text
            // that is no number counts as 0 in toInt() and so comes before the positive codes.
            std::stable_sort(listed.begin(), listed.end(), [](const auto& left, const auto& right) {
                return left.first.trimmed().toInt() < right.first.trimmed().toInt();
            });
            for (const auto& [code, desc] : listed)
                CmBxClaimStatus->addItem(code + QStringLiteral(" - ") + desc, code);
        }
    }
    // Kept for RecordAccountSaved(), which needs the user assigned at opening, whatever the box
    // says by the time of the save.
    m_userAtOpen = a["USER"].asString();
    selectData(CmBxUser, m_userAtOpen);
    selectData(CmBxDenial, a["DENIALTYPE"].asInteger());
    const QString clp = a["CLP02STATUS"].asString();
    if (CmBxClaimStatus->findData(clp) < 0)
        CmBxClaimStatus->addItem(clp, clp); // a code no longer listed stays as it is
    selectData(CmBxClaimStatus, clp);

    DtFollowUp->setValue(a["FUDATE"].asDate());
    DtPlacement->setValue(a["PLACEDATE"].asDate());
    MemoStatNote->setPlainText(a["STATNOTE"].asString());
    // The recovered amount and date live in MISCNUM1 and MISCDATE, not in fields of their own
    // name. stageAll() writes them back to the same two.
    EdRecovered->setText(moneyText(a["MISCNUM1"].asMoney()));
    DtRecovered->setValue(a["MISCDATE"].asDate());
    CkBxActive->setChecked(a["ACTIVE"].asBoolean());
    EdClaimNumber->setText(a["CLAIMNUMBER"].asString());
    EdTotalChgs->setText(moneyText(a["TOTALCHGS"].asMoney()));
    EdTotalPatient->setText(moneyText(a["TOTALPATIENT"].asMoney()));
    EdTotalAdj->setText(moneyText(a["TOTALADJ"].asMoney()));
    EdTotalPaid->setText(moneyText(a["TOTALPAID"].asMoney()));

    // All policies are taken out of the row at once, and from here on m_policies holds the ones
    // that are not on screen. Switching between them does not touch the table.
    m_policies.load(a);
    showPolicy(m_policies.values(1));
    DtAdmit->setValue(a["ADMITDATE"].asDate());
    DtDischarge->setValue(a["DISCGDATE"].asDate());
    EdProcCode->setText(a["PROCCODE"].asString());
    // The DRG box stands for the field DISCGDIAG, here and in stageAll().
    EdDRG->setText(a["DISCGDIAG"].asString());
    EdAttendPhy->setText(a["ATTENDPHY"].asString());

    if (TblFields.isOpen()) {
        // The range limits TblFields to this account, so its first row is the account's custom
        // field row. If there is none, ticks are off and edit lines blank.
        TblFields.first();
        for (int i = 0; i < m_customDefs.size(); ++i) {
            FieldRef f = TblFields[m_customDefs[i].field];
            if (auto* box = qobject_cast<QCheckBox*>(m_customEdits[i]))
                box->setChecked(!TblFields.isEmpty() && f.asBoolean());
            else if (auto* line = qobject_cast<QLineEdit*>(m_customEdits[i]))
                line->setText(TblFields.isEmpty()                               ? QString()
                              : m_customDefs[i].kind == CustomFieldKind::Number ? QString::number(f.asFloat(), 'g', 15)
                                                                                : f.asString());
        }
    }
    reloadNotes();
    reloadLinks();
}

void TFrmAccounts::showPolicy(const PolicyValues& v)
{
    EdPolicy->setText(v.number);
    EdEmployer->setText(v.employer);
    EdInsured->setText(v.insured);
    DtEffective->setValue(v.effective);
    DtFiling->setValue(v.filing);
    // m_payerShown is the payer that has been accepted, while the edit line may hold text not yet
    // checked. Setting both to the same value tells CmBxPayerExit() that there is nothing to
    // check.
    m_payerShown = v.payer;
    CmBxPayer->setEditText(v.payer);
    showPayerDetails();
}

PolicyValues TFrmAccounts::policyOnScreen() const
{
    // Takes the accepted payer, not the text in the edit line. BtnPolicyClick() and BtnOKClick()
    // therefore run CmBxPayerExit() first. The values stand in the order of the fields of
    // PolicyValues.
    return {EdPolicy->text(),  m_payerShown,         EdEmployer->text(),
            EdInsured->text(), DtEffective->value(), DtFiling->value()};
}

void TFrmAccounts::showPayerDetails()
{
    MemoPayerDetails->setPlainText(PayerDetails(TblCarriers, m_payerShown));
}

void TFrmAccounts::BtnPolicyClick(int policy)
{
    // Clicking the button of the policy on screen must not reload it, as the boxes may hold
    // changes that m_policies does not know yet.
    if (policy == m_policies.shown())
        return;
    // A payer typed but not yet confirmed belongs to the policy it was typed for.
    if (!CmBxPayerExit()) {
        // The button group has already checked the clicked button, so the old one is checked again
        // to match the boxes. setChecked() does not send idClicked, and this slot is not entered a
        // second time.
        GrpPolicies->button(m_policies.shown())->setChecked(true);
        return;
    }
    // The boxes are read before showPolicy() overwrites them. Going from 1 to 2, switchTo()
    // receives the screen's values for policy 1 and returns those of policy 2.
    showPolicy(m_policies.switchTo(policy, policyOnScreen()));
}

void TFrmAccounts::CmBxPayerActivated(int row)
{
    // A payer picked from the list is on file already, so it is accepted without a lookup. The ID
    // is read from the model row, since the edit line may not be relied on for it.
    const QString id = m_payerModel->index(row, 1).data().toString();
    m_payerShown = id;
    CmBxPayer->setEditText(id);
    showPayerDetails();
}

// Settles what was typed as the payer and returns whether the caller may go on. Known text is
// replaced by its ID, and unknown text leads to the offer to add the payer. If the user declines,
// the payer is cleared, the focus returns to the box and the result is false. A second attempt
// then finds a blank box equal to a blank m_payerShown and passes.
bool TFrmAccounts::CmBxPayerExit()
{
    // The question and Payer Properties take the focus from the edit line, which sends
    // editingFinished and calls this method again from within itself. The flag ends that inner
    // call, or the question would come twice.
    if (m_checkingPayer)
        return true;
    const QString typed = CmBxPayer->currentText().trimmed();
    if (typed == m_payerShown)
        return true;
    // A blank payer is allowed and simply removes the payer from the policy.
    if (typed.isEmpty()) {
        m_payerShown.clear();
        showPayerDetails();
        return true;
    }
    m_checkingPayer = true;
    QString id = PayerIdForTyped(TblCarriers, typed);
    if (id.isEmpty()) {
        id = AddTypedPayer(TblCarriers, typed, this);
        // The new payer was added through TblCarriers. The list table is a second view of the file
        // and has to be read again before the drop-down can offer it.
        if (!id.isEmpty() && TblCarrierList.isOpen()) {
            TblCarrierList.refresh();
            m_payerModel->reload(TblCarrierList);
        }
    }
    m_checkingPayer = false;
    m_payerShown = id;
    CmBxPayer->setEditText(id);
    showPayerDetails();
    if (id.isEmpty()) {
        CmBxPayer->setFocus();
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------

bool TFrmAccounts::stageAll(QString* problem, QWidget** where, bool* fieldsStaged)
{
    *fieldsStaged = false;
    // The boxes are checked and parsed before the table is put into edit state, so bad input
    // returns with nothing staged. In that case `where` names the box at fault. If `where` is
    // still null after a false result, the table refused, and the callers treat the two cases
    // differently.
    for (DateEdit* box : {DtFollowUp, DtPlacement, DtRecovered, DtEffective, DtFiling, DtAdmit, DtDischarge}) {
        if (!box->check(problem)) {
            *where = box;
            return false;
        }
    }
    struct MoneyBox {
        QLineEdit* box;
        const char* field;
    };
    const MoneyBox amounts[] = {{EdTotalChgs, "TOTALCHGS"},
                                {EdTotalPatient, "TOTALPATIENT"},
                                {EdTotalAdj, "TOTALADJ"},
                                {EdTotalPaid, "TOTALPAID"},
                                {EdRecovered, "MISCNUM1"}};
    // The amounts are collected first and written further down, so a bad one among them cannot
    // leave the row half filled.
    QList<std::pair<const char*, Money>> money;
    for (const MoneyBox& m : amounts) {
        Money value;
        if (!parseMoneyText(m.box->text(), &value)) {
            *problem = QStringLiteral("'") + m.box->text() + QStringLiteral("' is not a valid amount.");
            *where = m.box;
            return false;
        }
        money.append({m.field, value});
    }
    QHash<QString, QVariant> custom;
    for (int i = 0; i < m_customDefs.size(); ++i) {
        const CustomFieldDef& def = m_customDefs[i];
        if (auto* box = qobject_cast<QCheckBox*>(m_customEdits[i])) {
            custom.insert(def.field, box->isChecked());
        } else if (auto* line = qobject_cast<QLineEdit*>(m_customEdits[i])) {
            if (def.kind != CustomFieldKind::Number) {
                custom.insert(def.field, line->text());
                continue;
            }
            bool ok = true;
            const QString text = line->text().trimmed();
            // A blank box counts as 0. Commas are removed and the C locale reads the rest, so
            // "1,234.5" becomes "1234.5" and gives 1234.5 whatever the language settings of the
            // workstation are.
            const double value = text.isEmpty() ? 0.0 : QLocale::c().toDouble(QString(text).remove(u','), &ok);
            if (!ok) {
                *problem = QStringLiteral("'") + text + QStringLiteral("' is not a valid number.");
                *where = line;
                return false;
            }
            custom.insert(def.field, value);
        }
    }

    Table& a = m_accounts;
    // `where` is left null here, which tells the caller that the problem lies with the table and
    // not with a box.
    if (!a.edit()) {
        *problem = a.lastError();
        return false;
    }
    a["PATNAME"].setValue(EdPatName->text());
    a["PATSSN"].setValue(EdSSN->text());
    a["PATADDRESS"].setValue(MemoAddress->toPlainText());
    a["PATPHONE"].setValue(EdPhone->text());
    if (CmBxStatus->currentIndex() >= 0)
        a["STATTYPE"].setValue(CmBxStatus->currentData());
    a["FUDATE"].setValue(DtFollowUp->value());
    if (CmBxUser->currentIndex() >= 0)
        a["USER"].setValue(CmBxUser->currentData());
    a["PLACEDATE"].setValue(DtPlacement->value());
    if (CmBxPriority->currentIndex() >= 0)
        a["PRIORITY"].setValue(CmBxPriority->currentData());
    if (CmBxDenial->currentIndex() >= 0)
        a["DENIALTYPE"].setValue(CmBxDenial->currentData());
    a["STATNOTE"].setValue(MemoStatNote->toPlainText());
    a["MISCDATE"].setValue(DtRecovered->value());
    a["ACTIVE"].setValue(CkBxActive->isChecked());
    a["CLAIMNUMBER"].setValue(EdClaimNumber->text());
    if (CmBxClaimStatus->currentIndex() >= 0)
        a["CLP02STATUS"].setValue(CmBxClaimStatus->currentData());
    for (const auto& [field, value] : money)
        a[field].setValue(QVariant::fromValue(value));
    // The boxes hold just the policy on screen. It is put back among the others before all of them
    // are written; without this step the changes to the visible policy would be lost.
    m_policies.keep(policyOnScreen());
    m_policies.writeTo(a);
    a["ADMITDATE"].setValue(DtAdmit->value());
    a["DISCGDATE"].setValue(DtDischarge->value());
    a["PROCCODE"].setValue(EdProcCode->text());
    a["DISCGDIAG"].setValue(EdDRG->text());
    a["ATTENDPHY"].setValue(EdAttendPhy->text());

    if (TblFields.isOpen()) {
        // The cursor must stand on the account's own row before staging. The result says whether
        // the custom fields have something to post; hasChanges() and BtnOKClick() decide by it.
        TblFields.first();
        *fieldsStaged = StageCustomFields(TblFields, m_group, m_number, custom);
    }
    return true;
}

// Drops what stageAll() has put into the buffers of the two tables. The boxes keep their contents,
// so the user can correct them and press OK again. Notes and attachments are not covered.
void TFrmAccounts::cancelEdits()
{
    m_accounts.cancel();
    TblFields.cancel();
}

// Finds out whether the boxes differ from the stored row by staging them as for a save, asking the
// tables, and dropping the staged values again. This uses the same code as OK, so the two cannot
// disagree on what counts as a change.
bool TFrmAccounts::hasChanges()
{
    QString problem;
    QWidget* where = nullptr;
    bool fieldsStaged = false;
    if (!stageAll(&problem, &where, &fieldsStaged))
        return where != nullptr; // a box holds something typed that differs from any stored value
    const bool changed = m_accounts.isModified() || fieldsStaged;
    cancelEdits();
    return changed;
}

// Saves the boxes and closes the window. The order is payer, checks and staging, transaction,
// refresh, record of the save, close. A failure at any point up to the commit shows its message
// and leaves the window open with the boxes as they are.
void TFrmAccounts::BtnOKClick()
{
    if (!CmBxPayerExit())
        return;
    QString problem;
    QWidget* where = nullptr;
    bool fieldsStaged = false;
    if (!stageAll(&problem, &where, &fieldsStaged)) {
        cancelEdits();
        // No box to blame means that the table could not be edited, which is shown as an error.
        // Otherwise the user is told what to correct and taken to the box.
        if (!where) {
            error(problem);
            return;
        }
        inform(problem);
        // The box may be on a page that is not showing, and a hidden widget cannot take the focus.
        // Its page is brought forward first.
        for (int i = 0; i < PageControl1->count(); ++i) {
            if (PageControl1->widget(i)->isAncestorOf(where))
                PageControl1->setCurrentIndex(i);
        }
        where->setFocus();
        return;
    }
    // Must be asked before post(), which writes the buffer and ends the edit. The value is needed
    // again for RecordAccountSaved().
    const bool accountChanged = m_accounts.isModified();
    if (accountChanged || fieldsStaged) {
        // The account table takes part even when just the custom fields have changed. TblFields
        // joins only with something staged to post.
        std::vector<Table*> tables{&m_accounts};
        if (fieldsStaged)
            tables.push_back(&TblFields);
        Transaction tx(tables);
        Table* failed = nullptr;
        // Each step runs only if the ones before it succeeded, so commit() is reached with all
        // posts done. A failed post is noted by its table, other failures by their text.
        if (!tx.isActive()) {
            problem = tx.error();
        } else if (accountChanged && !m_accounts.post()) {
            failed = &m_accounts;
        } else if (fieldsStaged && !TblFields.post()) {
            failed = &TblFields;
        } else if (!tx.commit()) {
            problem = tx.error();
        }
        // The message is fetched before the rollback and the cancel below, which work on the same
        // tables.
        if (failed)
            problem = failed->lastError();
        if (!problem.isEmpty()) {
            // Undoes a post that went through before the failing step, so the account and its
            // custom fields are saved together or not at all. The refresh then brings back the row
            // as the file has it.
            tx.rollback();
            cancelEdits();
            m_accounts.refresh();
            error(problem);
            return;
        }
    } else {
        // Nothing differs, but stageAll() has put the account table into edit state. That must end
        // before the refresh below.
        cancelEdits();
    }
    // The list's refresh may move the cursor off the saved row, which its view no longer shows.
    const qint64 saved = m_accounts.rowId();
    m_accounts.refresh();
    // Runs after an unchanged OK as well; accountChanged tells it which case this is. The row id
    // is passed along because the cursor may stand elsewhere by now.
    RecordAccountSaved(m_accounts, saved, accountChanged, m_before, m_userAtOpen, m_snapshot);
    // Set before accept(), so that a close event that comes with the closing does not ask about
    // changes again.
    m_finished = true;
    accept();
}

// Ends the window without saving the boxes. It is used by Cancel, by Esc and by closeEvent().
// m_finished is set before the base class closes the window, so a close event that follows is
// accepted at once.
void TFrmAccounts::reject()
{
    // Cancel (and Esc): whatever the boxes hold is dropped.
    cancelEdits();
    m_finished = true;
    TQVRDialog::reject();
}

// Decides what happens when the window is closed by its frame. A finished or hidden window closes
// without questions, as does one whose boxes hold no changes. Otherwise Yes saves, No drops the
// changes, and Cancel keeps the window open.
void TFrmAccounts::closeEvent(QCloseEvent* event)
{
    if (m_finished || !isVisible()) {
        event->accept();
        return;
    }
    // While ClosingDown is set no question is asked and unsaved changes are dropped. The flag is
    // tested first, so the trial staging is skipped as well.
    if (ClosingDown || !hasChanges()) {
        reject();
        event->accept();
        return;
    }
    switch (confirm(QStringLiteral("Changes have been made to this patient.  Do you want to save these changes?"),
                    MsgButtons::YesNoCancel)) {
    case MsgAnswer::Yes:
        BtnOKClick();
        // OK can fail over a bad amount, an unsettled payer or a failed post. m_finished tells
        // whether it went through; if not, the window stays open for the user to correct it.
        if (m_finished)
            event->accept();
        else
            event->ignore();
        return;
    case MsgAnswer::No:
        reject();
        event->accept();
        return;
    default:
        event->ignore();
        return;
    }
}

// accept() and reject() both end in done(), so column widths and window placement are saved on
// either way out. It has to happen before the base class hides the window.
void TFrmAccounts::done(int result)
{
    saveGridLayouts();
    Placement1->SavePlacement();
    TQVRDialog::done(result);
}

void TFrmAccounts::showEvent(QShowEvent* event)
{
    TQVRDialog::showEvent(event);
    // The stored placement is restored on the first show alone; later show events must not move a
    // window that the user has moved.
    if (!m_placed) {
        m_placed = true;
        Placement1->RestorePlacement();
    }
}

void TFrmAccounts::showPage(EditAccountPage page)
{
    // The page's value is the tab index, so the order of the tabs has to follow the enumeration.
    // The two pages named below also get the focus on their first control.
    PageControl1->setCurrentIndex(int(page));
    if (page == EditAccountPage::AccountInformation)
        EdPatName->setFocus();
    else if (page == EditAccountPage::Notes)
        GridNotes->setFocus();
}

bool TFrmAccounts::eventFilter(QObject* watched, QEvent* event)
{
    // Typing in the note body opens the note for editing; the arrows only scroll it.
    if (watched == EdNoteBody->textArea() && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const int k = key->key();
        // A modifier key arrives as a key press of its own, and pressing Shift alone is no attempt
        // to type. Tab and Backtab pass as well, so the user can leave the body by keyboard.
        const bool modifierOnly = k == Qt::Key_Shift || k == Qt::Key_Control || k == Qt::Key_Alt || k == Qt::Key_Meta;
        if (k != Qt::Key_Up && k != Qt::Key_Down && !modifierOnly && k != Qt::Key_Tab && k != Qt::Key_Backtab) {
            BtnEditNoteClick();
            // The key is used up here even if no note could be opened, so it does not reach the
            // read-only text or the dialog.
            return true;
        }
    }
    return TQVRDialog::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------------------
// Notes

void TFrmAccounts::reloadNotes(qint64 keepRow)
{
    if (!TblNotes.isOpen())
        return;
    // The file is read again first, then the model, then a row is chosen. With keepRow set that is
    // the note with this row id, otherwise the first one. Row -1 gives an invalid index, which
    // leaves the grid without a current row.
    TblNotes.refresh();
    m_notesModel->reload(TblNotes);
    const int row = keepRow ? m_notesModel->rowOf(keepRow) : (m_notesModel->rowCount() ? 0 : -1);
    GridNotes->setCurrentIndex(m_notesModel->index(row, 0));
    // Called directly because the current row may have the same number as before, and then no
    // signal comes although the note behind it is another one.
    noteRowChanged();
}

void TFrmAccounts::noteRowChanged()
{
    // The grid shows a copy of the rows, so the table's cursor has to be moved to the chosen note
    // by its row id. The commands and the body text all work on the row under that cursor.
    const qint64 id = m_notesModel->rowIdAt(GridNotes->currentIndex().row());
    // Outside Browse state a note is being added or edited, and moving the cursor would disturb
    // that record.
    if (id && TblNotes.state() == Table::State::Browse)
        TblNotes.locateRowId(id);
    // Without a note of this account the body is emptied and both buttons go off, so the text of
    // another row does not stay on screen.
    const bool has = id && BelongsToAccount(TblNotes, m_number);
    EdNoteBody->setRtf(has ? TblNotes["NOTE"].asString().toUtf8() : QByteArray());
    BtnEditNote->setEnabled(has);
    BtnDeleteNote->setEnabled(has);
}

bool TFrmAccounts::noteBelongs()
{
    // Tests the grid's row and the table's own row, since editing and deleting act on the table's
    // cursor and not on what the grid shows.
    return m_notesModel->rowIdAt(GridNotes->currentIndex().row()) != 0 && BelongsToAccount(TblNotes, m_number);
}

void TFrmAccounts::BtnNewNoteClick()
{
    if (!TblNotes.isOpen())
        return;
    // Starts a new record with the account's key; the dialog then fills it in. The list is read
    // again only if the dialog was confirmed, with the new note selected.
    if (!BeginNote(TblNotes, m_group, m_number)) {
        error(TblNotes.lastError());
        return;
    }
    // The note dialog works on the date in the box, not the stored one, and may change it. The new
    // date goes back to the box and is saved with the account, so Cancel in this window drops it
    // although the note stays.
    QDate followUp = DtFollowUp->value();
    if (RunNoteDialog(TblNotes, &followUp, this)) {
        DtFollowUp->setValue(followUp);
        reloadNotes(TblNotes.rowId());
    }
}

void TFrmAccounts::BtnEditNoteClick()
{
    // The button is disabled without a note, but a double-click or typing in the body also leads
    // here, so the test is made again.
    if (!noteBelongs())
        return;
    if (!TblNotes.edit()) {
        error(TblNotes.lastError());
        return;
    }
    QDate followUp = DtFollowUp->value();
    // Taken before the dialog, so the same note is selected again after the reload, whether it was
    // changed or not.
    const qint64 id = TblNotes.rowId();
    if (RunNoteDialog(TblNotes, &followUp, this))
        DtFollowUp->setValue(followUp);
    reloadNotes(id);
}

void TFrmAccounts::BtnDeleteNoteClick()
{
    // The access check comes first, so a user without the right is not led through a question
    // whose answer cannot count.
    if (!HasMenuAccess(QStringLiteral("12")))
        return;
    if (!noteBelongs())
        return;
    if (confirm(DeleteNoteQuestion(TblNotes["NOTEDESC"].asString()), MsgButtons::YesNoCancel) != MsgAnswer::Yes)
        return;
    // Takes effect at once: cancelEdits() does not cover TblNotes, so leaving this window with
    // Cancel does not bring the note back.
    if (!TblNotes.deleteRecord())
        error(TblNotes.lastError());
    // Without a row to keep, the first remaining note is selected. This runs after a failed
    // deletion too.
    reloadNotes();
}

// ---------------------------------------------------------------------------------------
// Attachments

void TFrmAccounts::reloadLinks(qint64 keepRow)
{
    if (!TblLinks.isOpen())
        return;
    TblLinks.refresh();
    m_linksModel->reload(TblLinks);
    // Same rule as for the notes: the kept row if one is given, else the first, else none.
    const int row = keepRow ? m_linksModel->rowOf(keepRow) : (m_linksModel->rowCount() ? 0 : -1);
    GridAttachments->setCurrentIndex(m_linksModel->index(row, 0));
    linkRowChanged();
}

void TFrmAccounts::linkRowChanged()
{
    const qint64 id = m_linksModel->rowIdAt(GridAttachments->currentIndex().row());
    // Keeps the table's cursor on the row chosen in the grid, except while a record is being added
    // or edited.
    if (id && TblLinks.state() == Table::State::Browse)
        TblLinks.locateRowId(id);
    // Edit and Delete go by whether there are any rows; the click handlers make the closer test
    // with linkBelongs(). Open also needs a link that is more than blanks.
    const bool any = m_linksModel->rowCount() > 0;
    BtnEditLink->setEnabled(any);
    BtnDeleteLink->setEnabled(any);
    ActEditLink->setEnabled(any);
    ActDeleteLink->setEnabled(any);
    BtnOpenLink->setEnabled(id && !TblLinks["LINK"].asString().trimmed().isEmpty());
}

bool TFrmAccounts::linkBelongs()
{
    // As with notes, both the grid's row and the row under the table's cursor have to pass before
    // a command may act.
    return m_linksModel->rowIdAt(GridAttachments->currentIndex().row()) != 0 && BelongsToAccount(TblLinks, m_number);
}

void TFrmAccounts::BtnNewLinkClick()
{
    if (!TblLinks.isOpen())
        return;
    if (!BeginAttachment(TblLinks, m_group, m_number)) {
        error(TblLinks.lastError());
        return;
    }
    // RunLinkDialog() finishes the record that BeginAttachment() started. After a confirmed dialog
    // the new attachment becomes the selected row.
    if (RunLinkDialog(TblLinks, this))
        reloadLinks(TblLinks.rowId());
}

void TFrmAccounts::BtnEditLinkClick()
{
    if (!linkBelongs())
        return;
    if (!TblLinks.edit()) {
        error(TblLinks.lastError());
        return;
    }
    const qint64 id = TblLinks.rowId();
    RunLinkDialog(TblLinks, this);
    // The result of the dialog is not looked at: the list is read again either way and the same
    // attachment selected.
    reloadLinks(id);
}

void TFrmAccounts::BtnDeleteLinkClick()
{
    if (!HasMenuAccess(QStringLiteral("15")))
        return;
    if (!linkBelongs())
        return;
    if (confirm(DeleteLinkQuestion(TblLinks["DESC"].asString()), MsgButtons::YesNoCancel) != MsgAnswer::Yes)
        return;
    // As with notes, this does not wait for the window's OK and is not undone by its Cancel.
    if (!TblLinks.deleteRecord())
        error(TblLinks.lastError());
    reloadLinks();
}

void TFrmAccounts::BtnOpenLinkClick()
{
    if (!linkBelongs())
        return;
    const QString link = TblLinks["LINK"].asString();
    // Repeats the test behind the Open button because a double-click comes here without it. Blanks
    // are trimmed for the test only; the link is passed on as stored.
    if (!link.trimmed().isEmpty())
        OpenAttachment(link);
}

// ---------------------------------------------------------------------------------------
// Grid layouts: each column's width under the grid's section, keyed by its field. The
// last column fills what is left, so its saved width is not restored.

namespace {

// Lists the field names in column order. They are the keys that the widths are saved under, so a
// width follows its field and not its position.
QStringList modelFields(const AccountDetailModel* model)
{
    QStringList fields;
    for (int c = 0; c < model->columnCount(); ++c)
        fields.append(model->columns()[c].field);
    return fields;
}

} // namespace

void TFrmAccounts::saveGridLayouts()
{
    if (m_settingsFile.isEmpty())
        return;
    // All columns are handed over for saving, including the last one, which restoreGridLayouts()
    // leaves out.
    IniFile ini(m_settingsFile);
    SaveGridLayout(GridNotes->horizontalHeader(), modelFields(m_notesModel), ini,
                   QString::fromLatin1(gridsection::GridNotes));
    SaveGridLayout(GridAttachments->horizontalHeader(), modelFields(m_linksModel), ini,
                   QString::fromLatin1(gridsection::GridAttachments));
}

void TFrmAccounts::restoreGridLayouts()
{
    if (m_settingsFile.isEmpty())
        return;
    const IniFile ini(m_settingsFile);
    // mid() cuts off the last field. The notes grid has DATE and NOTEDESC, so just the width of
    // DATE is restored; the attachments grid restores three of its four. Setting the last width
    // would work against the stretched last section.
    RestoreGridLayout(GridNotes->horizontalHeader(), modelFields(m_notesModel).mid(0, m_notesModel->columnCount() - 1),
                      ini, QString::fromLatin1(gridsection::GridNotes));
    RestoreGridLayout(GridAttachments->horizontalHeader(),
                      modelFields(m_linksModel).mid(0, m_linksModel->columnCount() - 1), ini,
                      QString::fromLatin1(gridsection::GridAttachments));
}

// ---------------------------------------------------------------------------------------

bool RunEditAccount(Table& accounts, EditAccountPage page, const AccountSnapshotFn& snapshot, QWidget* parent,
                    const AccountSnapshot& before)
{
    if (!accounts.isOpen() || accounts.isEmpty())
        return false;
    // The Account Center's row may be older than the file; an account deleted meanwhile at
    // another workstation must not turn into editing the one after it.
    const qint64 row = accounts.rowId();
    accounts.refresh();
    if (accounts.rowId() != row) {
        inform(QStringLiteral("This account has been deleted at another workstation."));
        return false;
    }
    TFrmAccounts window(accounts, snapshot, before, parent);
    // The constructor cannot report a table that failed to open, so it is asked for here, before
    // the window is shown.
    if (!window.tablesOpen())
        return false;
    window.showPage(page);
    // True means that the window was closed with OK, or with Yes to the question on closing. That
    // includes an OK with nothing changed, so it does not prove that the row was written.
    return window.exec() == QDialog::Accepted;
}
