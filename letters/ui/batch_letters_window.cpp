#include "letters/ui/batch_letters_window.h"

#include "accounts/account_editing.h"
#include "admin/session_user.h"
#include "core/helpers/date_helpers.h"
#include "core/helpers/file_helpers.h"
#include "core/process_state.h"
#include "core/services/message_service.h"
#include "core/settings/settings.h"
#include "core/storage/table_files.h"
#include "letters/letter_editing.h"
#include "letters/merge_keywords.h"
#include "letters/ui/editor.h"
#include "letters/ui/master_letters.h"
#include "letters/ui/select_letter.h"
#include "richtext/rtf_writer.h"
#include "ui/buttons.h"
#include "ui/date_edit.h"
#include "ui/wait_cursor.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressDialog>
#include <QPushButton>
#include <QShortcut>
#include <QTableView>
#include <QTextDocument>
#include <QVBoxLayout>

using namespace qvr;

namespace {

QLabel* label(const QString& text, const char* name, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    return l;
}

std::optional<BatchLetterChoice> runSelectLetter(QWidget* parent)
{
    TFrmSelectLetter dialog(parent);
    if (!dialog.isReady())
        return std::nullopt;
    dialog.setWindowTitle(QStringLiteral("Select Letter"));
    dialog.setIntroText(QStringLiteral("Select the Appeal Template that you want to copy from, or select a Blank Letter."));
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return BatchLetterChoice{dialog.description(), dialog.blankLetter(), dialog.letterName(), dialog.letterRtf(),
                             dialog.payer()};
}

bool runPrintDialog(QPrinter& printer, QWidget* parent)
{
    QPrintDialog dialog(&printer, parent);
    return dialog.exec() == QDialog::Accepted;
}

// A progress window with Cancel for one long step of the batch. The step calls the
// returned function between records; events get through every 50 ms, so the window
// repaints and Cancel answers while the step runs.
class StepProgress {
public:
    StepProgress(const QString& caption, QWidget* parent) : m_dialog(caption, QStringLiteral("Cancel"), 0, 100, parent)
    {
        m_dialog.setWindowTitle(caption);
        m_dialog.setObjectName(QStringLiteral("FrmStatus"));
        m_dialog.setWindowModality(Qt::WindowModal);
        m_dialog.setMinimumDuration(0);
        m_dialog.setAutoReset(false);
        m_dialog.setAutoClose(false);
        m_dialog.setValue(0);
    }
    BatchProgress callback()
    {
        return [this](qint64 done, qint64 total) {
            const int percent = total > 0 ? int(done * 100 / total) : 0;
            if (percent != m_dialog.value())
                m_dialog.setValue(percent);
            m_throttle.tick();
            return !m_dialog.wasCanceled();
        };
    }
    void close() { m_dialog.close(); }

private:
    QProgressDialog m_dialog;
    EventThrottle m_throttle;
};

} // namespace

// ---------------------------------------------------------------------------------------
// BatchPatientsModel

BatchPatientsModel::BatchPatientsModel(Table& table, bool withFollowUp, QObject* parent)
    : QAbstractTableModel(parent), m_table(table), m_withFollowUp(withFollowUp)
{
}

void BatchPatientsModel::reload()
{
    beginResetModel();
    m_lines.clear();
    m_atEnd = !m_table.isOpen();
    endResetModel();
    if (canFetchMore({}))
        fetchMore({});
}

int BatchPatientsModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_lines.size());
}

int BatchPatientsModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : (m_withFollowUp ? ColumnCount : ColFollowUp);
}

bool BatchPatientsModel::canFetchMore(const QModelIndex& parent) const
{
    return !parent.isValid() && !m_atEnd;
}

void BatchPatientsModel::fetchMore(const QModelIndex& parent)
{
    if (parent.isValid() || m_atEnd)
        return;
    constexpr int kScreenful = 200;
    std::vector<Table::Row> rows;
    // Carry on after the last row read, by its keys.
    if (!m_table.readRows(m_lines.empty() ? nullptr : &m_last, m_lines.empty(), 0, kScreenful, &rows))
        rows.clear();
    if (int(rows.size()) < kScreenful)
        m_atEnd = true;
    if (rows.empty())
        return;
    m_last = rows.back();
    const int number = m_table.fieldIndex("ACTNUMBER");
    const int name = m_table.fieldIndex("PATNAME");
    const int followUp = m_table.fieldIndex("FUDATE");
    const int mark = m_table.fieldIndex("MISCBOOL");
    beginInsertRows({}, int(m_lines.size()), int(m_lines.size() + rows.size()) - 1);
    for (const Table::Row& r : rows)
        m_lines.push_back({r.rowId, r.values[number].toString(), r.values[name].toString(), r.values[followUp].toDate(),
                           r.values[mark].toBool()});
    endInsertRows();
}

QVariant BatchPatientsModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= int(m_lines.size()))
        return {};
    const Line& line = m_lines[size_t(index.row())];
    switch (role) {
    case Qt::CheckStateRole:
        return index.column() == ColInclude ? QVariant(line.include ? Qt::Checked : Qt::Unchecked) : QVariant();
    case Qt::DisplayRole:
        switch (index.column()) {
        case ColNumber:
            return line.number;
        case ColName:
            return line.name;
        case ColFollowUp:
            return DisplayDate(line.followUp);
        default:
            return {};
        }
    default:
        return {};
    }
}

QVariant BatchPatientsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
    case ColInclude:
        return QStringLiteral("Include");
    case ColNumber:
        return QStringLiteral("Account No.");
    case ColName:
        return m_withFollowUp ? QStringLiteral("Patient Name") : QStringLiteral("Patient");
    case ColFollowUp:
        return QStringLiteral("Follow-up Date");
    default:
        return {};
    }
}

Qt::ItemFlags BatchPatientsModel::flags(const QModelIndex& index) const
{
    // "Include" is toggled by a click anywhere in its cell (the window's handler), not by
    // the check box's own hit area, so it is not user-checkable to the view.
    return QAbstractTableModel::flags(index);
}

bool BatchPatientsModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::CheckStateRole || index.column() != ColInclude || index.row() >= int(m_lines.size()) || !toggle)
        return false;
    Line& line = m_lines[size_t(index.row())];
    const bool marked = value.toInt() == Qt::Checked;
    if (!toggle(line.number, marked))
        return false;
    line.include = marked;
    Q_EMIT dataChanged(index, index, {Qt::CheckStateRole});
    return true;
}

// ---------------------------------------------------------------------------------------
// TFrmQuickAddPatients

TFrmQuickAddPatients::TFrmQuickAddPatients(Table& patients, QWidget* parent) : TQVRDialog(parent), m_patients(patients)
{
    setObjectName(QStringLiteral("FrmQuickAddPatients"));
    setWindowTitle(QStringLiteral("Quick Add New Patients"));
    const auto edit = [this](const char* name) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        return e;
    };
    EdAccountNumber = edit("EdAccountNumber");
    EdAccountNumber->setMaxLength(80);
    EdAccountName = edit("EdAccountName");
    EdAccountName->setMaxLength(20);
    EdPatientName = edit("EdPatientName");
    EdPatientName->setMaxLength(60);
    EdPolicyNumber = edit("EdPolicyNumber");
    EdPolicyNumber->setMaxLength(80);
    EdResponsible = edit("EdResponsible");
    EdResponsible->setMaxLength(80);
    EdAdmitDate = new DateEdit(this);
    EdAdmitDate->setObjectName(QStringLiteral("EdAdmitDate"));
    EdDischargeDate = new DateEdit(this);
    EdDischargeDate->setObjectName(QStringLiteral("EdDischargeDate"));
    EdTotalCharges = edit("EdTotalCharges");
    EdPolicyCarrier = edit("EdPolicyCarrier");
    EdPolicyCarrier->setMaxLength(80);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("&Account Number"), EdAccountNumber);
    form->addRow(QStringLiteral("Account &Name"), EdAccountName);
    form->addRow(QStringLiteral("&Patient Name"), EdPatientName);
    form->addRow(QStringLiteral("P&olicy Number"), EdPolicyNumber);
    form->addRow(QStringLiteral("&Responsible Party"), EdResponsible);
    form->addRow(QStringLiteral("Ad&mission Date"), EdAdmitDate);
    form->addRow(QStringLiteral("&Discharge Date"), EdDischargeDate);
    form->addRow(QStringLiteral("&Total Charges"), EdTotalCharges);
    form->addRow(QStringLiteral("Policy &Carrier"), EdPolicyCarrier);

    BtnPrior = NamedButton(QStringLiteral("<"), "BtnPrior", this);
    BtnPrior->setToolTip(QStringLiteral("Prior patient"));
    BtnNext = NamedButton(QStringLiteral(">"), "BtnNext", this);
    BtnNext->setToolTip(QStringLiteral("Next patient"));
    BtnInsert = NamedButton(QStringLiteral("&Insert"), "BtnInsert", this);
    BtnInsert->setToolTip(QStringLiteral("Add another patient"));
    BtnDelete = NamedButton(QStringLiteral("D&elete"), "BtnDelete", this);
    BtnDelete->setToolTip(QStringLiteral("Delete this patient"));
    BtnPost = NamedButton(QStringLiteral("&Save"), "BtnPost", this);
    BtnPost->setToolTip(QStringLiteral("Post this patient"));
    BtnCancelEdit = NamedButton(QStringLiteral("&Undo"), "BtnCancelEdit", this);
    BtnCancelEdit->setToolTip(QStringLiteral("Cancel the changes to this patient"));
    auto* close = NamedButton(QStringLiteral("Close"), "BtnClose", this);
    auto* navigator = new QHBoxLayout;
    for (QPushButton* b : {BtnPrior, BtnNext, BtnInsert, BtnDelete, BtnPost, BtnCancelEdit})
        navigator->addWidget(b);
    navigator->addStretch(1);
    navigator->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(navigator);

    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    connect(BtnPost, &QPushButton::clicked, this, [this] { postRecord(); });
    connect(BtnCancelEdit, &QPushButton::clicked, this, [this] {
        if (m_inserting && m_patients.isEmpty())
            return showRecord();
        m_inserting = false;
        showRecord();
    });
    connect(BtnInsert, &QPushButton::clicked, this, [this] {
        if (modified() && !postRecord())
            return;
        m_inserting = true;
        showRecord();
        EdAccountNumber->setFocus();
    });
    connect(BtnDelete, &QPushButton::clicked, this, [this] {
        if (m_inserting) {
            m_inserting = m_patients.isEmpty();
            return showRecord();
        }
        if (m_patients.isEmpty() || confirm(QStringLiteral("Delete record?")) != MsgAnswer::Yes)
            return;
        if (!m_patients.deleteRecord())
            error(m_patients.lastError());
        m_inserting = m_patients.isEmpty();
        showRecord();
    });
    connect(BtnPrior, &QPushButton::clicked, this, [this] {
        if (modified() && !postRecord())
            return;
        m_inserting = false;
        m_patients.prior();
        showRecord();
    });
    connect(BtnNext, &QPushButton::clicked, this, [this] {
        if (modified() && !postRecord())
            return;
        m_inserting = false;
        m_patients.next();
        showRecord();
    });
    // A new patient to type at once; the ones added before are a step back.
    m_inserting = true;
    m_patients.last();
    showRecord();
}

void TFrmQuickAddPatients::showRecord()
{
    const bool blank = m_inserting || m_patients.isEmpty();
    const auto text = [&](const char* field) { return blank ? QString() : m_patients[field].asString(); };
    EdAccountNumber->setText(text("ACTNUMBER"));
    EdAccountName->setText(text("MISC1"));
    EdPatientName->setText(text("PATNAME"));
    EdPolicyNumber->setText(text("POLICY1"));
    EdResponsible->setText(text("POLICY1INSURED"));
    EdAdmitDate->setValue(blank ? QDate() : m_patients["ADMITDATE"].asDate());
    EdDischargeDate->setValue(blank ? QDate() : m_patients["DISCGDATE"].asDate());
    EdTotalCharges->setText(blank || m_patients["TOTALCHGS"].isEmpty() ? QString() : text("TOTALCHGS"));
    EdPolicyCarrier->setText(text("POLICY1CAR"));
    for (QLineEdit* e : findChildren<QLineEdit*>())
        e->setModified(false);
    BtnDelete->setEnabled(!blank || m_inserting);
}

bool TFrmQuickAddPatients::modified() const
{
    for (const QLineEdit* e : findChildren<QLineEdit*>()) {
        if (e->isModified())
            return true;
    }
    return false;
}

bool TFrmQuickAddPatients::postRecord()
{
    const QString number = EdAccountNumber->text().trimmed();
    const QString name = EdPatientName->text().trimmed();
    if (number.isEmpty()) {
        inform(QString::fromLatin1(kBlankAccountNumber));
        EdAccountNumber->setFocus();
        return false;
    }
    if (name.isEmpty()) {
        inform(QString::fromLatin1(kBlankPatientName));
        EdPatientName->setFocus();
        return false;
    }
    bool chargesOk = true;
    const QString charges = EdTotalCharges->text().trimmed().remove(u',').remove(u'$');
    const double amount = charges.isEmpty() ? 0.0 : QLocale::c().toDouble(charges, &chargesOk);
    if (!chargesOk) {
        inform(QStringLiteral("Total Charges must be an amount, such as 1250.00."));
        EdTotalCharges->setFocus();
        return false;
    }
    const bool inserting = m_inserting || m_patients.isEmpty();
    if (!(inserting ? m_patients.append() : m_patients.edit())) {
        error(m_patients.lastError());
        return false;
    }
    m_patients["ACTNUMBER"].setValue(number);
    m_patients["MISC1"].setValue(EdAccountName->text().trimmed());
    m_patients["PATNAME"].setValue(name);
    m_patients["POLICY1"].setValue(EdPolicyNumber->text().trimmed());
    m_patients["POLICY1INSURED"].setValue(EdResponsible->text().trimmed());
    m_patients["ADMITDATE"].setValue(EdAdmitDate->value());
    m_patients["DISCGDATE"].setValue(EdDischargeDate->value());
    m_patients["TOTALCHGS"].setValue(amount);
    m_patients["POLICY1CAR"].setValue(EdPolicyCarrier->text().trimmed());
    if (inserting)
        m_patients["MISCBOOL"].setValue(true);
    if (!m_patients.post()) {
        error(m_patients.lastError());
        m_patients.cancel();
        return false;
    }
    m_inserting = false;
    showRecord();
    return true;
}

void TFrmQuickAddPatients::done(int result)
{
    // Closing keeps what was typed, as long as it can be kept.
    if (!ClosingDown && modified() && !postRecord())
        return;
    TQVRDialog::done(result);
}

// ---------------------------------------------------------------------------------------
// TFrmSelectPatients

TFrmSelectPatients::TFrmSelectPatients(BatchLetters& batch, Connection& connection, QWidget* parent)
    : TQVRDialog(parent), m_batch(batch), m_connection(connection), m_accounts(&connection), m_groups(&connection)
{
    setObjectName(QStringLiteral("FrmSelectPatients"));
    setWindowTitle(QStringLiteral("Select Patients for Batch Letters"));
    LupActGroup = new QComboBox(this);
    LupActGroup->setObjectName(QStringLiteral("LupActGroup"));
    auto* groupLabel = new QLabel(QStringLiteral("Select &Account Group:"), this);
    groupLabel->setBuddy(LupActGroup);

    const auto grid = [this](const char* name) {
        auto* view = new QTableView(this);
        view->setObjectName(QString::fromLatin1(name));
        view->setSelectionBehavior(QAbstractItemView::SelectRows);
        view->setSelectionMode(QAbstractItemView::SingleSelection);
        view->setAlternatingRowColors(true);
        view->verticalHeader()->hide();
        view->verticalHeader()->setDefaultSectionSize(view->fontMetrics().height() + 6);
        view->setEditTriggers(QAbstractItemView::NoEditTriggers);
        view->horizontalHeader()->setStretchLastSection(true);
        // The space bar ticks and unticks "Include" of the current row.
        auto* toggle = new QShortcut(QKeySequence(Qt::Key_Space), view, nullptr, nullptr, Qt::WidgetShortcut);
        connect(toggle, &QShortcut::activated, view, [view] {
            const QModelIndex include =
                view->model()->index(view->currentIndex().row(), BatchPatientsModel::ColInclude);
            if (include.isValid())
                Q_EMIT view->clicked(include);
        });
        return view;
    };
    GridPatients = grid("GridPatients");
    GridNewPatients = grid("GridNewPatients");
    BtnAdd = NamedButton(QStringLiteral("A&dd..."), "BtnAdd", this);

    auto* existing = new QGroupBox(QStringLiteral("Existing Patients"), this);
    auto* existingLayout = new QVBoxLayout(existing);
    auto* existingText = new QLabel(
        QStringLiteral("Select the desired patients from the listing of available patients for this account group."),
        existing);
    existingText->setWordWrap(true);
    existingLayout->addWidget(existingText);
    existingLayout->addWidget(GridPatients, 1);

    auto* added = new QGroupBox(QStringLiteral("New Patients"), this);
    auto* addedLayout = new QVBoxLayout(added);
    auto* addedText =
        new QLabel(QStringLiteral("Add any patients you desire for this batch that do not appear above."), added);
    addedText->setWordWrap(true);
    addedLayout->addWidget(addedText);
    auto* addedRow = new QHBoxLayout;
    addedRow->addWidget(GridNewPatients, 1);
    auto* addColumn = new QVBoxLayout;
    addColumn->addWidget(BtnAdd);
    addColumn->addStretch(1);
    addedRow->addLayout(addColumn);
    addedLayout->addLayout(addedRow);

    auto* top = new QHBoxLayout;
    top->addWidget(groupLabel);
    top->addWidget(LupActGroup, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(existing, 3);
    layout->addWidget(added, 2);
    layout->addWidget(okCancelButtons(this, [this] { accept(); }));
    resize(620, 640);

    m_groups.setIndexName(QStringLiteral("ACTGRPNAME"));
    if (!OpenAccountGroups(m_groups))
        return;
    for (bool ok = m_groups.first(); ok && !m_groups.eof(); ok = m_groups.next())
        LupActGroup->addItem(m_groups["ACTGRPNAME"].asString(), m_groups["ACTGRPORD"].asFloat());
    LupActGroup->setCurrentIndex(LupActGroup->findText(batch.groupName()));

    m_accountsModel = new BatchPatientsModel(m_accounts, true, this);
    m_accountsModel->toggle = [this](const QString& number, bool marked) { return m_batch.setMark(number, marked); };
    GridPatients->setModel(m_accountsModel);
    m_newModel = new BatchPatientsModel(batch.newPatients(), false, this);
    m_newModel->toggle = [this](const QString& number, bool marked) {
        Table& patients = m_batch.newPatients();
        if (!patients.findKey({number}) || !patients.edit())
            return false;
        patients["MISCBOOL"].setValue(marked);
        if (!patients.post()) {
            error(patients.lastError());
            patients.cancel();
            return false;
        }
        return true;
    };
    GridNewPatients->setModel(m_newModel);
    m_newModel->reload();
    // One click on "Include" ticks or unticks it.
    for (QTableView* view : {GridPatients, GridNewPatients}) {
        connect(view, &QTableView::clicked, this, [view](const QModelIndex& index) {
            if (index.column() != BatchPatientsModel::ColInclude)
                return;
            const bool on = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
            view->model()->setData(index, on ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
        });
    }
    connect(GridPatients->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int section) {
        if (section == BatchPatientsModel::ColNumber)
            sortBy(QStringLiteral("ORDACTNUMBER"));
        else if (section == BatchPatientsModel::ColName)
            sortBy(QStringLiteral("ORDPATNAME"));
    });
    connect(LupActGroup, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (i < 0)
            return;
        m_batch.setGroup(LupActGroup->itemText(i), LupActGroup->itemData(i).toDouble());
        showGroup();
    });
    connect(BtnAdd, &QPushButton::clicked, this, [this] {
        TFrmQuickAddPatients form(m_batch.newPatients(), this);
        form.exec();
        m_newModel->reload();
    });
    m_accounts.setIndexName(QStringLiteral("ORDACTNUMBER"));
    showGroup();
    m_ready = m_accounts.isOpen();
}

void TFrmSelectPatients::showGroup()
{
    m_accounts.close();
    if (!OpenGroupTable(m_accounts, GroupTable::Accounts, m_batch.groupNo()))
        return;
    m_accountsModel->reload();
    GridPatients->resizeColumnsToContents();
    GridPatients->horizontalHeader()->setStretchLastSection(true);
}

void TFrmSelectPatients::sortBy(const QString& index)
{
    m_accounts.setIndexName(index);
    m_accounts.setRange({m_batch.groupNo()}, {m_batch.groupNo()});
    m_accountsModel->reload();
}

// ---------------------------------------------------------------------------------------
// TFrmBatchLetters

TFrmBatchLetters::SelectLetterFunction TFrmBatchLetters::SelectLetter = runSelectLetter;
TFrmBatchLetters::PrintDialogFunction TFrmBatchLetters::PrintDialog = runPrintDialog;

TFrmBatchLetters::TFrmBatchLetters(Connection& connection, QWidget* parent)
    : TQVRDialog(parent), m_connection(connection), m_batch(connection, SessionUser.UserNo)
{
    setObjectName(QStringLiteral("FrmBatchLetters"));
    setWindowTitle(QStringLiteral("Process Batch Letters"));
    BtnSelectLetter = NamedButton(QStringLiteral("Select &Letter..."), "BtnSelectLetter", this);
    BtnEditLetter = NamedButton(QStringLiteral("&Edit Letter..."), "BtnEditLetter", this);
    BtnSelectPatients = NamedButton(QStringLiteral("Select &Patients..."), "BtnSelectPatients", this);
    BtnGenerate = NamedButton(QStringLiteral("&Generate Letters"), "BtnGenerate", this);
    BtnPrint = NamedButton(QStringLiteral("P&rint Letters..."), "BtnPrint", this);
    BtnFinalize = NamedButton(QStringLiteral("&Finalize Batch"), "BtnFinalize", this);
    BtnCancel = NamedButton(QStringLiteral("Cancel"), "BtnCancel", this);
    LblLetterName = label(QStringLiteral("No Letter Selected"), "LblLetterName", this);
    LblPatientsSelected =
        label(QStringLiteral("0 Existing Patients Selected, 0 New Patients"), "LblPatientsSelected", this);

    const auto step = [this](const QString& title, std::initializer_list<QPushButton*> buttons, QLabel* info) {
        auto* box = new QGroupBox(title, this);
        auto* row = new QHBoxLayout(box);
        for (QPushButton* b : buttons)
            row->addWidget(b);
        if (info)
            row->addWidget(info, 1);
        else
            row->addStretch(1);
        return box;
    };
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(step(QStringLiteral("1. Select letter"), {BtnSelectLetter, BtnEditLetter}, LblLetterName));
    layout->addWidget(step(QStringLiteral("2. Select patients"), {BtnSelectPatients}, LblPatientsSelected));
    layout->addWidget(step(QStringLiteral("3. Generate && Print Letters"), {BtnGenerate, BtnPrint}, nullptr));
    layout->addWidget(step(QStringLiteral("4. Finalize"), {BtnFinalize}, nullptr));
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(BtnCancel);
    layout->addLayout(bottom);
    setMinimumWidth(520);

    for (QPushButton* b : {BtnEditLetter, BtnSelectPatients, BtnGenerate, BtnPrint, BtnFinalize})
        b->setEnabled(false);
    connect(BtnSelectLetter, &QPushButton::clicked, this, &TFrmBatchLetters::SelectLetterClick);
    connect(BtnEditLetter, &QPushButton::clicked, this, &TFrmBatchLetters::EditLetterClick);
    connect(BtnSelectPatients, &QPushButton::clicked, this, &TFrmBatchLetters::SelectPatientsClick);
    connect(BtnGenerate, &QPushButton::clicked, this, &TFrmBatchLetters::GenerateClick);
    connect(BtnPrint, &QPushButton::clicked, this, &TFrmBatchLetters::PrintClick);
    connect(BtnFinalize, &QPushButton::clicked, this, &TFrmBatchLetters::FinalizeClick);
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);

    m_ready = m_batch.start(CurrentGroupName, CurrentGroupNo);
}

TFrmBatchLetters::~TFrmBatchLetters() = default;

void TFrmBatchLetters::lettersOutdated()
{
    BtnPrint->setEnabled(false);
    BtnFinalize->setEnabled(false);
}

void TFrmBatchLetters::SelectLetterClick()
{
    const std::optional<BatchLetterChoice> choice = SelectLetter(this);
    if (!choice)
        return;
    m_description = choice->description;
    BtnEditLetter->setEnabled(true);
    BtnSelectPatients->setEnabled(true);
    lettersOutdated();
    m_templateName = choice->blank ? QStringLiteral("Blank Letter") : choice->letterName;
    LblLetterName->setText(m_templateName);
    // The batch merges for the policy chosen here.
    LetterPayer = choice->payer == 2 ? 2 : 1;
    m_batch.setTemplate(choice->blank ? QString::fromLatin1(writeRtf(QTextDocument())) : choice->letterRtf);
}

void TFrmBatchLetters::EditLetterClick()
{
    Table& letter = m_batch.templateTable();
    if (!letter.findKey({QString::fromLatin1(kBatchLetterKey)}))
        return;
    RunEditor(this, kEditBatchLetter, letter, QStringLiteral("STATNOTE"),
              QStringLiteral("Batch Letter: ") + m_templateName);
    lettersOutdated();
}

void TFrmBatchLetters::SelectPatientsClick()
{
    TFrmSelectPatients dialog(m_batch, m_connection, this);
    if (!dialog.isReady() || dialog.exec() != QDialog::Accepted)
        return;
    LblPatientsSelected->setText(QString::number(m_batch.markedCount()) +
                                 QStringLiteral(" Existing Patients Selected, ") +
                                 QString::number(m_batch.newPatientCount()) + QStringLiteral(" New Patients"));
    BtnGenerate->setEnabled(true);
    lettersOutdated();
}

void TFrmBatchLetters::GenerateClick()
{
    lettersOutdated();
    BatchLetters::Result result;
    {
        WaitCursor wait;
        StepProgress progress(QStringLiteral("Generating Batch Letters"), this);
        result = m_batch.generate(progress.callback());
        progress.close();
    }
    if (result.outcome != BatchLetters::Outcome::Done) {
        if (!result.message.isEmpty())
            (result.outcome == BatchLetters::Outcome::Refused ? inform : error)(result.message);
        return;
    }
    TFrmQckView::View view;
    view.caption = QStringLiteral("Preview Batch Letters");
    view.nameLabel = QStringLiteral("Patient Name:");
    view.nameField = QStringLiteral("PATNAME");
    view.letterField = QStringLiteral("STATNOTE");
    view.indexName = QString();
    view.closeText = QStringLiteral("Close");
    TFrmQckView preview(m_batch.generated(), UserSettings::filePath(m_connection.dataFolder(), SessionSettingsNo()),
                        this, view);
    preview.exec();
    BtnPrint->setEnabled(true);
    BtnFinalize->setEnabled(true);
}

void TFrmBatchLetters::PrintClick()
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(QStringLiteral("QVR Letter"));
    printer.setCreator(QStringLiteral("Quorvane"));
    printer.setFullPage(true);
    if (!PrintDialog(printer, this))
        return;
    m_printed = true;
    BatchLetters::Result result;
    {
        WaitCursor wait;
        StepProgress progress(QStringLiteral("Printing Batch Letters"), this);
        result = m_batch.print(printer, progress.callback());
        progress.close();
    }
    // Letters left out of the printout are yet to be printed.
    if (result.outcome != BatchLetters::Outcome::Done)
        m_printed = false;
    if (result.outcome == BatchLetters::Outcome::Failed)
        error(QStringLiteral("The letters were not printed. ") + result.message);
}

void TFrmBatchLetters::FinalizeClick()
{
    if (!m_printed && confirm(QStringLiteral(
                          "This batch of letters has not been printed.  If you finalize this batch without printing "
                          "the letters first, you will be unable to print them later.  Do you want to print these "
                          "letters first?")) == MsgAnswer::Yes) {
        PrintClick();
        return;
    }
    BatchLetters::Result result;
    {
        WaitCursor wait;
        StepProgress progress(QStringLiteral("Finalizing Batch Letters"), this);
        result = m_batch.finalise(m_description, m_templateName, progress.callback());
        progress.close();
    }
    if (result.outcome == BatchLetters::Outcome::Cancelled)
        return;
    if (result.outcome != BatchLetters::Outcome::Done) {
        // What was stored stays stored; finalising again carries on from there.
        error(QStringLiteral("The batch could not be finalized completely (%1 of the letters were stored). %2")
                  .arg(result.count)
                  .arg(result.message));
        return;
    }
    m_finalised = true;
    inform(QStringLiteral("Process complete."));
    accept();
}

void TFrmBatchLetters::done(int result)
{
    if (!ClosingDown && BtnFinalize->isEnabled() && !m_finalised &&
        confirm(QStringLiteral("This batch has not been finalized.  Exiting without finalizing this batch will result "
                               "in the selected patient's account not being updated.  Do you want to exit without "
                               "finalizing this batch?")) != MsgAnswer::Yes)
        return;
    m_batch.finish();
    TQVRDialog::done(result);
}
