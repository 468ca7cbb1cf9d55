/*
 * Shows one claim read-only in a modal style window: totals and claim text from the account row,
 * then three linked grids for claim adjustments, service lines and the adjustments of the selected
 * service line. The constructor does nearly all the work: it copies the row's keys, builds the
 * widgets, opens the tables, narrows them to the claim and fills the models. After that, a change
 * of row in the service grid runs followServiceLine, which narrows the third table and reloads its
 * grid. The group and claim numbers held by the window are the leading keys of every range. Column
 * layouts are restored once the tables are open and saved again in done().
 */
#include "accounts/ui/claim_details.h"

#include "accounts/ui/detail_list_model.h"

#include "admin/session_user.h"
#include "core/settings/ini_file.h"
#include "core/settings/settings.h"
#include "core/storage/connection.h"
#include "core/storage/table_files.h"
#include "richtext/ui/text_detail.h"
#include "ui/grid_layout.h"

#include <QFormLayout>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QShortcut>
#include <QTableView>
#include <QVBoxLayout>

using namespace qvr;

namespace {

using Column = DetailListModel::ColumnDef;
using K = DetailListModel::Kind;

// Gives the field names in column order. Restoring and saving a layout both pass this list, so the
// two calls describe a grid's columns in the same way.
QStringList fieldsOf(const QList<Column>& columns)
{
    QStringList out;
    for (const Column& c : columns)
        out << c.field;
    return out;
}

// The columns of both adjustment grids: the group code, then six reasons with their
// amounts and quantities. The reason shows its description, looked up in `reasons`.
QList<Column> adjustmentColumns(const QHash<QString, QString>* reasons)
{
    QList<Column> columns{{QStringLiteral("Group\nCode"), QStringLiteral("CAS01"), K::Text}};
    for (int i = 0; i < 6; ++i) {
        // Each reason takes three consecutive CAS fields after the group code in CAS01. For i = 0,
        // first is 2, giving CAS02, CAS03 and CAS04; for i = 5 it is 17, giving CAS17 to CAS19.
        const int first = 2 + 3 * i;
        const QString n = QString::number(i + 1);
        // Pads the number to two digits, so 2 becomes CAS02 and 17 becomes CAS17.
        auto cas = [](int no) { return QStringLiteral("CAS%1").arg(no, 2, 10, QLatin1Char('0')); };
        columns.append(
            {QStringLiteral("Claim Adjustment ") + n + QStringLiteral("\nReason"), cas(first), K::Text, reasons});
        // The amount column also carries the field name of its own reason, so CAS03 is tied to
        // CAS02.
        columns.append(
            {QStringLiteral("Adj. ") + n + QStringLiteral("\nAmt"), cas(first + 1), K::Money, nullptr, cas(first)});
        columns.append({QStringLiteral("Adj. ") + n + QStringLiteral("\nQty"), cas(first + 2), K::Text});
    }
    return columns;
}

// The first column stands for the line's MEMO, whose full text GrdServicesDblClick opens. The
// numbered loops yield the fields MOD1 to MOD4 and ORGMOD1 to ORGMOD4.
QList<Column> serviceColumns()
{
    QList<Column> columns{{QStringLiteral("Click For\nDetails"), QStringLiteral("MEMO"), K::Memo},
                          {QStringLiteral("Svc\nID"), QStringLiteral("SVCIDQUALIFIER"), K::Text},
                          {QStringLiteral("Procedure\nCode"), QStringLiteral("PROCCODE"), K::Text}};
    for (int i = 1; i <= 4; ++i)
        columns.append({QStringLiteral("Modifiers\n%1").arg(i), QStringLiteral("MOD%1").arg(i), K::Text});
    columns.append({QStringLiteral("Procedure\nCode Desc"), QStringLiteral("PROCCODEDESC"), K::Text});
    columns.append({QStringLiteral("Charge\nAmount"), QStringLiteral("LINECHGAMT"), K::Money});
    columns.append({QStringLiteral("Paid\nAmount"), QStringLiteral("LINEPAYAMT"), K::Money});
    columns.append({QStringLiteral("NUBC\nCode"), QStringLiteral("NUBCCODE"), K::Text});
    columns.append({QStringLiteral("Units"), QStringLiteral("UNITOFSVCPAID"), K::Text});
    columns.append({QStringLiteral("Original\nSvc ID"), QStringLiteral("ORGSVCIDQUALIFIER"), K::Text});
    columns.append({QStringLiteral("Original\nProc Code"), QStringLiteral("ORGPROCCODE"), K::Text});
    for (int i = 1; i <= 4; ++i)
        columns.append({QStringLiteral("Original Modifiers\n%1").arg(i), QStringLiteral("ORGMOD%1").arg(i), K::Text});
    columns.append({QStringLiteral("Original\nProc Desc"), QStringLiteral("ORGPROCCODEDESC"), K::Text});
    columns.append({QStringLiteral("Original\nUnits"), QStringLiteral("ORGUNITOFSVC"), K::Text});
    columns.append({QStringLiteral("Dates\nStart"), QStringLiteral("DATESVCSTART"), K::Date});
    columns.append({QStringLiteral("Dates\nEnd"), QStringLiteral("DATESVCEND"), K::Date});
    columns.append({QStringLiteral("Dates\nService"), QStringLiteral("DATESVC"), K::Date});
    return columns;
}

// Reads a code table into a hash from code to description. Keys are trimmed, so a caller must trim
// the code it looks up as well. When two rows share a code, the one read later replaces the
// earlier.
QHash<QString, QString> readCodes(Table& table, const char* codeField, const char* textField)
{
    QHash<QString, QString> out;
    std::vector<Table::Row> rows;
    table.readRows(nullptr, false, 0, 1000000, &rows);
    const int code = table.fieldIndex(codeField);
    const int text = table.fieldIndex(textField);
    for (const Table::Row& r : rows)
        out.insert(r.values[size_t(code)].toString().trimmed(), r.values[size_t(text)].toString());
    return out;
}

QLabel* amountLabel(const char* name, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setMinimumWidth(110);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

} // namespace

// The group number, claim number and claim memo are copied from the account row into members, and
// the later handlers work from those copies rather than from the row. If a table cannot be opened,
// the constructor returns early with the window built but its grids unfilled.
TFrmViewClaim::TFrmViewClaim(Table& account, QWidget* parent)
    : TQVRDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_adjClaim(account.connection()), m_services(account.connection()), m_adjSvc(account.connection())
{
    setObjectName(QStringLiteral("FrmViewClaim"));
    setWindowTitle(QStringLiteral("Claim Details"));
    // Without a connection the data folder stays empty instead of a null pointer being followed.
    m_dataFolder = account.connection() ? account.connection()->dataFolder() : QString();
    m_groupNo = account["ACTGRPORD"].asFloat();
    m_claimNumber = account["CLAIMNUMBER"].asString();
    m_claimMemo = account["CLAIMMEMO"].asString();

    const QLocale locale;
    // Formats with two decimals by the user's locale: 1234.5 shows as 1,234.50 in US English.
    auto money = [&](const char* field) { return locale.toString(account[field].asFloat(), 'f', 2); };
    LblTotalChgs = amountLabel("LblTotalChgs", this);
    LblTotalPatient = amountLabel("LblTotalPatient", this);
    LblTotalAdj = amountLabel("LblTotalAdj", this);
    LblTotalPaid = amountLabel("LblTotalPaid", this);
    LblTotalChgs->setText(money("TOTALCHGS"));
    LblTotalPatient->setText(money("TOTALPATIENT"));
    LblTotalAdj->setText(money("TOTALADJ"));
    LblTotalPaid->setText(money("TOTALPAID"));
    auto* amounts = new QFormLayout;
    amounts->addRow(QStringLiteral("Total Charges:"), LblTotalChgs);
    amounts->addRow(QStringLiteral("Patient Resp:"), LblTotalPatient);
    amounts->addRow(QStringLiteral("Other Adj.:"), LblTotalAdj);
    amounts->addRow(QStringLiteral("Total Paid:"), LblTotalPaid);

    LblClaimNumber = new QLabel(m_claimNumber, this);
    LblClaimNumber->setObjectName(QStringLiteral("LblClaimNumber"));
    LblDRG = new QLabel(account["DISCGDIAG"].asString(), this);
    LblDRG->setObjectName(QStringLiteral("LblDRG"));
    LblStatus = new QLabel(this);
    LblStatus->setObjectName(QStringLiteral("LblStatus"));
    LblStatus->setWordWrap(true);
    for (QLabel* l : {LblClaimNumber, LblDRG, LblStatus})
        l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    BtnMoreDetails = new QPushButton(QStringLiteral("&More Details..."), this);
    BtnMoreDetails->setObjectName(QStringLiteral("BtnMoreDetails"));
    // Push buttons in a Qt dialog are auto-default, so Enter pressed elsewhere could trigger this
    // one. Turning that off keeps Enter from opening the claim memo.
    BtnMoreDetails->setAutoDefault(false);
    connect(BtnMoreDetails, &QPushButton::clicked, this, &TFrmViewClaim::BtnMoreDetailsClick);
    auto* claim = new QFormLayout;
    claim->addRow(QStringLiteral("Claim Number:"), LblClaimNumber);
    claim->addRow(QStringLiteral("DRG Code:"), LblDRG);
    claim->addRow(QStringLiteral("Status:"), LblStatus);
    auto* more = new QHBoxLayout;
    more->addWidget(BtnMoreDetails);
    more->addStretch(1);
    claim->addRow(QString(), more);
    auto* top = new QHBoxLayout;
    top->addLayout(amounts);
    top->addSpacing(24);
    top->addLayout(claim, 1);

    // The models receive the address of m_reasons, which is still empty at this point. It is
    // filled further down, before the first reload, and by assignment to the same member, so the
    // pointer stays valid.
    m_adjClaimModel = new DetailListModel(adjustmentColumns(&m_reasons), this);
    m_servicesModel = new DetailListModel(serviceColumns(), this);
    m_adjSvcModel = new DetailListModel(adjustmentColumns(&m_reasons), this);
    GrdAdjClaim = makeGrid("GrdAdjClaim", QStringLiteral("Claim adjustments"), m_adjClaimModel);
    GrdServices = makeGrid("GrdServices", QStringLiteral("Service lines"), m_servicesModel);
    GrdAdjSvc = makeGrid("GrdAdjSvc", QStringLiteral("Service line adjustments"), m_adjSvcModel);
    // The slot takes no arguments, so the clicked index is dropped and the handler uses the grid's
    // current row. That lets the Return shortcut share it.
    connect(GrdServices, &QTableView::doubleClicked, this, &TFrmViewClaim::GrdServicesDblClick);
    // The widget context limits the shortcut to when the grid itself has the focus, so Return
    // keeps its usual meaning in the rest of the window.
    auto* enter = new QShortcut(QKeySequence(Qt::Key_Return), GrdServices, nullptr, nullptr, Qt::WidgetShortcut);
    connect(enter, &QShortcut::activated, this, &TFrmViewClaim::GrdServicesDblClick);

    auto* grids = new QGridLayout;
    const struct {
        const char* text;
        QTableView* grid;
    } rows[] = {{"Claim &Adjust.:", GrdAdjClaim}, {"Claim D&etail:", GrdServices}, {"De&tail Adjust.:", GrdAdjSvc}};
    int row = 0;
    for (const auto& r : rows) {
        auto* label = new QLabel(QString::fromLatin1(r.text), this);
        // The buddy makes the label's Alt letter move the focus to its grid: A, E and T here.
        // These must differ from each other and from the M of More Details.
        label->setBuddy(r.grid);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        grids->addWidget(label, row, 0);
        grids->addWidget(r.grid, row, 1);
        // Spare height is shared 2:3:2, so the service lines get three sevenths of it.
        grids->setRowStretch(row, r.grid == GrdServices ? 3 : 2);
        ++row;
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons->button(QDialogButtonBox::Close)->setObjectName(QStringLiteral("BtnClose"));
    // QDialog's reject ends in done(), so closing by this button also saves the grid layouts.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(grids, 1);
    layout->addWidget(buttons);
    setFixedSize(900, 620);

    // The code lists, then the claim's rows within the open group.
    Table status(account.connection());
    Table reasons(account.connection());
    status.setIndexName(QStringLiteral("CODE"));
    reasons.setIndexName(QStringLiteral("CODE"));
    // The ranges set later list their values in the order of these index keys: group and claim
    // number, and for ORDCLAIMSERVICE the service number as well. Changing an index means changing
    // the matching setRange calls.
    m_adjClaim.setIndexName(QStringLiteral("ORDCLAIMNUMBER"));
    m_services.setIndexName(QStringLiteral("ORDCLAIMNUMBER"));
    m_adjSvc.setIndexName(QStringLiteral("ORDCLAIMSERVICE"));
    // The chain stops at the first table that fails to open, and the later ones are then not
    // tried.
    m_tablesOpen = OpenAnsiCLP02(status) && OpenAnsiCAS02(reasons) &&
                   OpenGroupTable(m_adjClaim, GroupTable::AdjClaim, m_groupNo) &&
                   OpenGroupTable(m_adjSvc, GroupTable::AdjSvc, m_groupNo) &&
                   OpenGroupTable(m_services, GroupTable::Services, m_groupNo);
    // Leaving here skips the restoring of layouts. Because m_tablesOpen is false, done() skips
    // saving too, so the default widths do not overwrite the user's stored ones.
    if (!m_tablesOpen)
        return;
    // Must come before the reload of the adjustment models, which look up their reason
    // descriptions here.
    m_reasons = readCodes(reasons, "Code", "Desc");
    // The status code is trimmed to match the trimmed keys. A code that is not in the list gives
    // an empty string, so the label stays blank.
    LblStatus->setText(readCodes(status, "CODE", "DESC").value(account["CLP02STATUS"].asString().trimmed()));
    // Equal lower and upper bounds keep just the rows of this claim in this group.
    m_adjClaim.setRange({m_groupNo, m_claimNumber}, {m_groupNo, m_claimNumber});
    m_services.setRange({m_groupNo, m_claimNumber}, {m_groupNo, m_claimNumber});
    m_adjClaimModel->reload(m_adjClaim);
    m_servicesModel->reload(m_services);
    // Connected after the service rows are loaded, so that followServiceLine first runs when a row
    // is selected below. The selection model already exists because makeGrid has set the model.
    connect(GrdServices->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &TFrmViewClaim::followServiceLine);
    if (m_servicesModel->rowCount() > 0)
        GrdServices->setCurrentIndex(m_servicesModel->index(0, 0));
    // Needed for a claim without service lines: no row change is signalled then, and the third
    // table would be left without its range. With a line selected it merely repeats the same
    // result.
    followServiceLine();

    const IniFile ini(userSettingsFile());
    // Done after the models are set, since the header has no columns to arrange before that. The
    // section names must stay the same as those used in done().
    RestoreGridLayout(GrdAdjClaim->horizontalHeader(), fieldsOf(m_adjClaimModel->columns()), ini,
                      QString::fromLatin1(gridsection::GrdAdjClaim));
    RestoreGridLayout(GrdServices->horizontalHeader(), fieldsOf(m_servicesModel->columns()), ini,
                      QString::fromLatin1(gridsection::GrdServices));
    RestoreGridLayout(GrdAdjSvc->horizontalHeader(), fieldsOf(m_adjSvcModel->columns()), ini,
                      QString::fromLatin1(gridsection::GrdAdjSvc));
}

TFrmViewClaim::~TFrmViewClaim() = default;

QString TFrmViewClaim::userSettingsFile() const
{
    return UserSettings::filePath(m_dataFolder, SessionSettingsNo());
}

// Sets up a grid for display only, with whole rows selected one at a time. The view does not take
// ownership of the model, which belongs to the window as its parent.
QTableView* TFrmViewClaim::makeGrid(const char* name, const QString& accessibleName, DetailListModel* model)
{
    auto* grid = new QTableView(this);
    grid->setObjectName(QString::fromLatin1(name));
    grid->setAccessibleName(accessibleName);
    grid->setModel(model);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Lets Tab leave the grid for the next control instead of stepping through its cells.
    grid->setTabKeyNavigation(false);
    grid->setWordWrap(false);
    grid->verticalHeader()->hide();
    grid->horizontalHeader()->setSectionsMovable(true);
    grid->horizontalHeader()->setDefaultSectionSize(90);
    // A reason's description is long: its column is wide enough for its heading and a start.
    for (int c = 0; c < model->columnCount(); ++c) {
        // Only columns with a lookup, the six reasons of an adjustment grid, are widened to 200;
        // the rest keep the default of 90. A restored layout is applied after this.
        if (model->columns()[c].lookup)
            grid->setColumnWidth(c, 200);
    }
    return grid;
}

// Reloads the third grid for the current service line. The row is found by its row ID in
// m_services, and its SVCNUMBER completes the key of the adjustment range.
void TFrmViewClaim::followServiceLine()
{
    const QModelIndex current = GrdServices->currentIndex();
    const qint64 rowId = m_servicesModel->rowIdAt(current.isValid() ? current.row() : -1);
    // Without a service line the range matches nothing: no service number is "-".
    QString service = QStringLiteral("-");
    // A row ID of 0 means no current line. In that case, or when the row can no longer be found,
    // the service stays "-" and the third grid is emptied rather than left showing another line's
    // adjustments.
    if (rowId != 0 && m_services.locateRowId(rowId))
        service = m_services["SVCNUMBER"].asString();
    m_adjSvc.setRange({m_groupNo, m_claimNumber, service}, {m_groupNo, m_claimNumber, service});
    m_adjSvcModel->reload(m_adjSvc);
}

// Serves both the claim's memo and a service line's memo. It blocks until the viewer is closed,
// and an empty text still opens the viewer.
void TFrmViewClaim::showMemo(const QString& text)
{
    TFrmRTFDetail viewer(userSettingsFile(), this);
    viewer.setWindowTitle(QStringLiteral("Additional Claim Info"));
    viewer.setWordWrap(true);
    viewer.setText(text);
    viewer.exec();
}

void TFrmViewClaim::BtnMoreDetailsClick()
{
    showMemo(m_claimMemo);
}

void TFrmViewClaim::GrdServicesDblClick()
{
    const QModelIndex current = GrdServices->currentIndex();
    const qint64 rowId = m_servicesModel->rowIdAt(current.isValid() ? current.row() : -1);
    // Locating the row also positions m_services on it, which the read of MEMO below depends on.
    // With no current line, or one that is gone, nothing opens.
    if (rowId == 0 || !m_services.locateRowId(rowId))
        return;
    showMemo(m_services["MEMO"].asString());
}

// Saves the three layouts before the base class ends the dialog. QDialog's accept and reject both
// come through here, so the layouts are kept whatever the result.
void TFrmViewClaim::done(int result)
{
    if (m_tablesOpen) {
        IniFile ini(userSettingsFile());
        SaveGridLayout(GrdAdjClaim->horizontalHeader(), fieldsOf(m_adjClaimModel->columns()), ini,
                       QString::fromLatin1(gridsection::GrdAdjClaim));
        SaveGridLayout(GrdServices->horizontalHeader(), fieldsOf(m_servicesModel->columns()), ini,
                       QString::fromLatin1(gridsection::GrdServices));
        SaveGridLayout(GrdAdjSvc->horizontalHeader(), fieldsOf(m_adjSvcModel->columns()), ini,
                       QString::fromLatin1(gridsection::GrdAdjSvc));
    }
    TQVRDialog::done(result);
}
