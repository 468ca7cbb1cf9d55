#include "imports/ui/export_wizard.h"

#include "imports/ui/wizard_parts.h"

#include "accounts/group_list_model.h"
#include "core/process_state.h"
#include "core/services/file_dialog_service.h"
#include "core/services/message_service.h"
#include "core/storage/table_files.h"
#include "ui/status_window.h"
#include "ui/wait_cursor.h"

#include <QApplication>
#include <QButtonGroup>
#include <QDir>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTableView>
#include <QVBoxLayout>

using namespace qvr;

namespace {

QListWidget* tickList(const QStringList& captions, const char* name, QWidget* parent)
{
    auto* list = new QListWidget(parent);
    list->setObjectName(QString::fromLatin1(name));
    for (const QString& c : captions) {
        auto* item = new QListWidgetItem(c.trimmed(), list);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
        item->setCheckState(Qt::Checked);
    }
    return list;
}

std::vector<bool> ticks(const QListWidget* list)
{
    std::vector<bool> out;
    for (int i = 0; i < list->count(); ++i)
        out.push_back(list->item(i)->checkState() == Qt::Checked);
    return out;
}

void setTicks(QListWidget* list, const std::vector<bool>& values)
{
    for (int i = 0; i < list->count(); ++i)
        list->item(i)->setCheckState(size_t(i) >= values.size() || values[size_t(i)] ? Qt::Checked : Qt::Unchecked);
}

} // namespace

TFrmExport::TFrmExport(Connection& connection, QWidget* parent)
    : TQVRDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_connection(connection), m_groups(&connection)
{
    setObjectName(QStringLiteral("FrmExport"));
    setWindowTitle(QStringLiteral("Export Wizard"));
    Notebook1 = new QStackedWidget(this);
    Notebook1->setObjectName(QStringLiteral("Notebook1"));

    // Step 1: welcome, its heading on a band of its own as in the import wizard.
    auto* welcome = new QWidget;
    QWidget* banner = wizardBanner(QStringLiteral("Welcome"), QStringLiteral("Export Data from Quorvane"), welcome);
    auto* welcomeLayout = new QVBoxLayout(welcome);
    welcomeLayout->addWidget(banner);
    welcomeLayout->addSpacing(8);
    welcomeLayout->addWidget(
        wrappedLabel(QStringLiteral("Welcome to the Quorvane Export Wizard.  The wizard will guide you through the process "
                               "of exporting data from various databases contained within Quorvane.  \n\nClick "
                               "Cancel to exit the wizard without exporting data.  Answer the prompts and then click "
                               "Next to proceed through the necessary steps.\n"),
                welcome));
    welcomeLayout->addStretch(1);
    Notebook1->addWidget(welcome);

    // Step 2: the group and the database.
    auto* groupPage = new QWidget;
    m_groupsModel = new AccountGroupsModel(1, this);
    m_groups.setIndexName(QStringLiteral("ACTGRPNAME"));
    if (OpenAccountGroups(m_groups))
        m_groupsModel->reload(m_groups);
    GridGroups = new QTableView(groupPage);
    GridGroups->setObjectName(QStringLiteral("GridGroups"));
    GridGroups->setModel(m_groupsModel);
    GridGroups->setSelectionBehavior(QAbstractItemView::SelectRows);
    GridGroups->setSelectionMode(QAbstractItemView::SingleSelection);
    GridGroups->setEditTriggers(QAbstractItemView::NoEditTriggers);
    GridGroups->horizontalHeader()->setStretchLastSection(true);
    GridGroups->verticalHeader()->hide();
    auto* groupLabel = new QLabel(QStringLiteral("Account &Group to Export"), groupPage);
    groupLabel->setBuddy(GridGroups);
    auto* databaseBox = new QGroupBox(QStringLiteral("Database to Export"), groupPage);
    RdBtnAccount = new QRadioButton(QStringLiteral("Patient &Account Information"), databaseBox);
    RdBtnAccount->setObjectName(QStringLiteral("RdBtnAccount"));
    RdBtnNotes = new QRadioButton(QStringLiteral("&Patient Notes"), databaseBox);
    RdBtnNotes->setObjectName(QStringLiteral("RdBtnNotes"));
    auto* databaseLayout = new QVBoxLayout(databaseBox);
    databaseLayout->addWidget(RdBtnAccount);
    databaseLayout->addWidget(RdBtnNotes);
    databaseLayout->addStretch(1);
    auto* groupRow = new QHBoxLayout;
    auto* groupColumn = new QVBoxLayout;
    groupColumn->addWidget(groupLabel);
    groupColumn->addWidget(GridGroups, 1);
    groupRow->addLayout(groupColumn, 1);
    groupRow->addWidget(databaseBox);
    auto* groupPageLayout = new QVBoxLayout(groupPage);
    groupPageLayout->addWidget(wrappedLabel(
        QStringLiteral("Select the Account Group and database that contains the information you desire to export."),
        groupPage));
    groupPageLayout->addLayout(groupRow, 1);
    Notebook1->addWidget(groupPage);

    // Step 3: the fields.
    auto* fieldsPage = new QWidget;
    LBAccounts = tickList(AccountExportChoices(), "LBAccounts", fieldsPage);
    LBNotes = tickList(NoteExportChoices(), "LBNotes", fieldsPage);
    auto* fieldsLabel = new QLabel(QStringLiteral("&Fields to Export:"), fieldsPage);
    fieldsLabel->setBuddy(LBAccounts);
    auto* none = new QPushButton(QStringLiteral("&Select None"), fieldsPage);
    none->setObjectName(QStringLiteral("BtnSelectNone"));
    auto* all = new QPushButton(QStringLiteral("Select &All"), fieldsPage);
    all->setObjectName(QStringLiteral("BtnSelectAll"));
    const auto tickShown = [this](bool on) {
        QListWidget* list = RdBtnNotes->isChecked() ? LBNotes : LBAccounts;
        for (int i = 0; i < list->count(); ++i)
            list->item(i)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    };
    connect(none, &QPushButton::clicked, this, [tickShown] { tickShown(false); });
    connect(all, &QPushButton::clicked, this, [tickShown] { tickShown(true); });
    auto* fieldButtons = new QVBoxLayout;
    fieldButtons->addWidget(none);
    fieldButtons->addWidget(all);
    fieldButtons->addStretch(1);
    auto* fieldsRow = new QHBoxLayout;
    auto* lists = new QVBoxLayout;
    lists->addWidget(fieldsLabel);
    lists->addWidget(LBAccounts, 1);
    lists->addWidget(LBNotes, 1);
    fieldsRow->addLayout(lists, 1);
    fieldsRow->addLayout(fieldButtons);
    auto* fieldsLayout = new QVBoxLayout(fieldsPage);
    fieldsLayout->addWidget(
        wrappedLabel(QStringLiteral("Choose the fields you desire to export from the database."), fieldsPage));
    fieldsLayout->addLayout(fieldsRow, 1);
    Notebook1->addWidget(fieldsPage);

    // Step 4: which records, and the kind of file.
    auto* recordsPage = new QWidget;
    auto* recordsBox = new QGroupBox(QStringLiteral("&Records to Export:"), recordsPage);
    RdAll = new QRadioButton(QStringLiteral("All Records"), recordsBox);
    RdAll->setObjectName(QStringLiteral("RdAll"));
    RdExported = new QRadioButton(QStringLiteral("Those marked as exported"), recordsBox);
    RdExported->setObjectName(QStringLiteral("RdExported"));
    RdNotExported = new QRadioButton(QStringLiteral("Those marked as not exported"), recordsBox);
    RdNotExported->setObjectName(QStringLiteral("RdNotExported"));
    auto* reset = new QPushButton(QStringLiteral("Re&set all records to not exported..."), recordsBox);
    reset->setObjectName(QStringLiteral("BtnReset"));
    connect(reset, &QPushButton::clicked, this, &TFrmExport::BtnResetClick);
    auto* recordsLayout = new QVBoxLayout(recordsBox);
    for (QWidget* w : std::initializer_list<QWidget*>{RdAll, RdExported, RdNotExported, reset})
        recordsLayout->addWidget(w, 0, Qt::AlignLeft);
    auto* typeBox = new QGroupBox(QStringLiteral("Export &Type:"), recordsPage);
    RdComma = new QRadioButton(QStringLiteral("Comma Delimited Text (.csv format)"), typeBox);
    RdComma->setObjectName(QStringLiteral("RdComma"));
    RdFixed = new QRadioButton(QStringLiteral("Fixed Format Text (.txt format)"), typeBox);
    RdFixed->setObjectName(QStringLiteral("RdFixed"));
    auto* typeLayout = new QVBoxLayout(typeBox);
    typeLayout->addWidget(RdComma);
    typeLayout->addWidget(RdFixed);
    auto* recordsPageLayout = new QVBoxLayout(recordsPage);
    recordsPageLayout->addWidget(wrappedLabel(QStringLiteral("Select which records from the database you want to include.  "
                                                        "Select the Type of export you desire."),
                                         recordsPage));
    recordsPageLayout->addWidget(recordsBox);
    recordsPageLayout->addWidget(typeBox);
    recordsPageLayout->addStretch(1);
    Notebook1->addWidget(recordsPage);

    // Step 5: the output file.
    auto* filePage = new QWidget;
    ExportFile = new QLabel(filePage);
    ExportFile->setObjectName(QStringLiteral("ExportFile"));
    ExportFile->setFrameShape(QFrame::StyledPanel);
    ExportFile->setTextInteractionFlags(Qt::TextSelectableByMouse);
    ExportFile->setMinimumWidth(360);
    auto* fileLabel = new QLabel(QStringLiteral("&Output File:"), filePage);
    auto* browse = new QPushButton(QStringLiteral("Bro&wse..."), filePage);
    browse->setObjectName(QStringLiteral("BtnBrowse"));
    fileLabel->setBuddy(browse);
    connect(browse, &QPushButton::clicked, this, &TFrmExport::BtnBrowseClick);
    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(ExportFile, 1);
    fileRow->addWidget(browse);
    auto* fileLayout = new QVBoxLayout(filePage);
    fileLayout->addWidget(wrappedLabel(QStringLiteral("And finally, select the folder and file name where the exported "
                                                 "information will be stored."),
                                  filePage));
    fileLayout->addWidget(fileLabel);
    fileLayout->addLayout(fileRow);
    fileLayout->addStretch(1);
    Notebook1->addWidget(filePage);

    // Step 6: finish.
    auto* finishPage = new QWidget;
    LblFinish = wrappedLabel(QStringLiteral("The Export Wizard now has the necessary information to complete the export of "
                                       "information.  Click Finish to export the data, or Cancel to abort this "
                                       "process."),
                        finishPage);
    LblFinish->setObjectName(QStringLiteral("LblFinish"));
    ProgressBar1 = new QProgressBar(finishPage);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->hide();
    LblExporting = new QLabel(QStringLiteral("Exporting:"), finishPage);
    LblExporting->hide();
    LblStatus = new QLabel(finishPage);
    LblStatus->setObjectName(QStringLiteral("LblStatus"));
    LblStatus->hide();
    auto* statusRow = new QHBoxLayout;
    statusRow->addWidget(LblExporting);
    statusRow->addWidget(LblStatus, 1);
    auto* finishLayout = new QVBoxLayout(finishPage);
    finishLayout->addWidget(LblFinish);
    finishLayout->addStretch(1);
    finishLayout->addLayout(statusRow);
    finishLayout->addWidget(ProgressBar1);
    Notebook1->addWidget(finishPage);

    const WizardButtons buttons = layOutWizard(this, Notebook1);
    BtnBack = buttons.back;
    BtnNext = buttons.next;
    BtnCancel = buttons.cancel;
    connect(BtnBack, &QPushButton::clicked, this, &TFrmExport::BtnBackClick);
    connect(BtnNext, &QPushButton::clicked, this, &TFrmExport::BtnNextClick);
    connect(BtnCancel, &QPushButton::clicked, this, &TFrmExport::reject);
    connect(RdBtnNotes, &QRadioButton::toggled, this, [this, fieldsLabel] {
        fieldsLabel->setBuddy(RdBtnNotes->isChecked() ? LBNotes : LBAccounts);
        showPage();
    });

    loadSettings();
    const int current = m_groupsModel->rowOfName(CurrentGroupName);
    if (m_groupsModel->rowCount() > 0)
        GridGroups->selectRow(std::max(0, current));
    showPage();
}

void TFrmExport::loadSettings()
{
    const ExportSettings s = ReadExportSettings(m_connection);
    (s.database == ExportSettings::Notes ? RdBtnNotes : RdBtnAccount)->setChecked(true);
    (s.records == ExportSettings::MarkedExported  ? RdExported
     : s.records == ExportSettings::NotExported ? RdNotExported
                                                : RdAll)
        ->setChecked(true);
    (s.type == ExportSettings::FixedFormat ? RdFixed : RdComma)->setChecked(true);
    ExportFile->setText(
        QDir::toNativeSeparators(s.outputFile.trimmed().isEmpty() ? DefaultExportFile(m_connection) : s.outputFile));
    setTicks(LBAccounts, s.accountFields);
    setTicks(LBNotes, s.noteFields);
}

ExportSettings TFrmExport::settings() const
{
    ExportSettings s = ReadExportSettings(m_connection); // keeps the delimiter, which only the file sets
    s.database = RdBtnNotes->isChecked() ? ExportSettings::Notes : ExportSettings::Accounts;
    s.records = RdExported->isChecked()      ? ExportSettings::MarkedExported
                : RdNotExported->isChecked() ? ExportSettings::NotExported
                                             : ExportSettings::AllRecords;
    s.type = RdFixed->isChecked() ? ExportSettings::FixedFormat : ExportSettings::CommaDelimited;
    s.outputFile = QDir::fromNativeSeparators(ExportFile->text());
    s.accountFields = ticks(LBAccounts);
    s.noteFields = ticks(LBNotes);
    return s;
}

double TFrmExport::groupNo() const
{
    const QModelIndexList rows = GridGroups->selectionModel()->selectedRows();
    if (rows.isEmpty())
        return 0;
    Table groups(&m_connection);
    groups.setIndexName(QStringLiteral("ACTGRPNAME"));
    if (!OpenAccountGroups(groups) || !groups.findKey({m_groupsModel->nameAt(rows.first().row())}))
        return 0;
    return groups["ACTGRPORD"].asFloat();
}

void TFrmExport::showPage()
{
    Notebook1->setCurrentIndex(m_step - 1);
    LBAccounts->setVisible(!RdBtnNotes->isChecked());
    LBNotes->setVisible(RdBtnNotes->isChecked());
    BtnBack->setEnabled(m_step > 1 && !m_exported && !m_exporting);
    BtnNext->setEnabled(!m_exported && !m_exporting);
    BtnNext->setText(m_step == 6 ? kWizardFinish : kWizardNext);
}

void TFrmExport::BtnNextClick()
{
    if (m_exported || m_exporting)
        return;
    const bool finish = BtnNext->text() == kWizardFinish;
    if (m_step == 2 && groupNo() == 0) {
        warn(QStringLiteral("Please select the account group to export."));
        return;
    }
    if (m_step < 6) {
        ++m_step;
        showPage();
    }
    if (finish)
        runExport();
}

void TFrmExport::BtnBackClick()
{
    if (m_step > 1 && !m_exported && !m_exporting) {
        --m_step;
        showPage();
    }
}

void TFrmExport::BtnBrowseClick()
{
    const QString chosen = fileDialogService().saveFile(QStringLiteral("Select Export File Name"),
                                                        QDir::fromNativeSeparators(ExportFile->text()),
                                                        QStringLiteral("ASCII Text Files|*.TXT|All Files|*.*"));
    if (!chosen.isEmpty())
        ExportFile->setText(QDir::toNativeSeparators(chosen));
}

void TFrmExport::BtnResetClick()
{
    const double group = groupNo();
    if (group == 0)
        return;
    TFrmStatus status(this);
    status.setWindowTitle(QStringLiteral("Status"));
    status.showStatus();
    status.setStatus(QStringLiteral("Resetting the exported marks..."), 0);
    QString error;
    qint64 changed = 0;
    {
        WaitCursor wait;
        changed = ResetExportMarks(m_connection, group, &error);
    }
    status.setPosition(100);
    status.close();
    if (changed < 0)
        warn(error);
}

void TFrmExport::runExport()
{
    const double group = groupNo();
    ExportSettings s = settings();
    m_exporting = true;
    showPage();
    BtnCancel->setEnabled(false);
    ProgressBar1->setValue(0);
    ProgressBar1->show();
    LblExporting->show();
    LblStatus->show();
    {
        WaitCursor wait;
        m_result = RunExport(m_connection, group, s, [this](qint64 done, qint64 total, const QString& patient) {
            if (total > 0) {
                ProgressBar1->setMaximum(int(std::min<qint64>(total, INT_MAX)));
                ProgressBar1->setValue(int(std::min<qint64>(done, INT_MAX)));
            }
            if ((done & 63) == 0) {
                LblStatus->setText(patient);
                QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            }
            return !ClosingDown;
        });
    }
    m_exporting = false;
    m_exported = true;
    if (m_result.completed) {
        QString why;
        if (!WriteExportSettings(m_connection, s, &why))
            warn(why);
        LblFinish->setText(QStringLiteral("The export process is complete.  A file called, ") +
                           QDir::toNativeSeparators(m_result.file) + QStringLiteral(", has been created."));
        if (m_result.unmarked > 0)
            warn(QStringLiteral("%1 of the exported records could not be marked as exported.").arg(m_result.unmarked));
    } else {
        LblFinish->setText(m_result.canceled ? QStringLiteral("The export was canceled.  No file was created.")
                                             : m_result.error);
        if (!m_result.canceled)
            warn(m_result.error);
    }
    ProgressBar1->setValue(ProgressBar1->maximum());
    BtnCancel->setText(QStringLiteral("&Close"));
    BtnCancel->setEnabled(true);
    showPage();
}

void TFrmExport::reject()
{
    if (m_exporting)
        return;
    TQVRDialog::reject();
}
