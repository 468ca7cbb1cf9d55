#include "imports/ui/import_wizard.h"

#include "imports/ui/wizard_parts.h"

#include "imports/ui/config_set_editor.h"
#include "imports/ui/remit835_preview_model.h"

#include "accounts/group_list_model.h"
#include "admin/session_user.h"
#include "core/helpers/date_helpers.h"
#include "core/process_state.h"
#include "core/services/file_dialog_service.h"
#include "core/services/message_service.h"
#include "core/settings/ini_file.h"
#include "core/settings/settings.h"
#include "core/storage/connection.h"
#include "core/storage/table_files.h"
#include "ui/grid_layout.h"
#include "ui/wait_cursor.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QFrame>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QStackedWidget>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

using namespace qvr;

namespace {

const QString kTextFilter = QStringLiteral("ASCII Text Files|*.TXT|Medisoft Data|*.ADT|All Files|*.*");
const QStringList k835Fields{QStringLiteral("SELECTED"),     QStringLiteral("CLP01"),
                             QStringLiteral("CLP03"),        QStringLiteral("CLP04"),
                             QStringLiteral("CALCSTATUS"),   QStringLiteral("PATIENTNAME"),
                             QStringLiteral("PATIENTNUMBER")};

QString counted(qint64 n, const char* one, const char* many)
{
    return QStringLiteral("%1 %2").arg(n).arg(QString::fromLatin1(n == 1 ? one : many));
}

// What an import did, for the finish page: a user must see when lines were left out.
QStringList resultLines(const TextImportResult& r, bool notes)
{
    QStringList out;
    if (notes) {
        out << counted(r.added, "note added.", "notes added.");
    } else {
        out << counted(r.added, "account added.", "accounts added.");
        out << counted(r.overwritten, "existing account overwritten.", "existing accounts overwritten.");
        if (r.skipped > 0)
            out << counted(r.skipped, "existing account skipped (kept as it was).",
                           "existing accounts skipped (kept as they were).");
        if (r.payersAdded > 0)
            out << counted(r.payersAdded, "new payer added.", "new payers added.");
    }
    if (r.withoutAccountNumber > 0)
        out << counted(r.withoutAccountNumber, "line gives no account number and was not imported.",
                       "lines give no account number and were not imported.");
    if (r.failedLines > 0) {
        out << counted(r.failedLines, "line could not be saved and was not imported.",
                       "lines could not be saved and were not imported.");
        if (!r.firstFailure.isEmpty())
            out << QStringLiteral("The first: ") + r.firstFailure;
    }
    if (r.unclosedQuoteLines > 0) {
        QStringList numbers;
        for (qint64 n : r.unclosedQuoteLineNumbers)
            numbers << QString::number(n);
        out << counted(r.unclosedQuoteLines, "line has", "lines have") +
                   QStringLiteral(" a quoted value that is never closed; it was read to the end of its line (line ") +
                   numbers.join(QStringLiteral(", ")) +
                   (r.unclosedQuoteLines > numbers.size() ? QStringLiteral(", ...).") : QStringLiteral(")."));
    }
    out << r.droppedTexts();
    return out;
}

} // namespace

TFrmImport::TFrmImport(Connection& connection, QWidget* parent)
    : TQVRDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_connection(connection), m_groups(&connection), m_payers(&connection), m_ansiLQ02(&connection),
      m_ansiCLP02(&connection)
{
    setObjectName(QStringLiteral("FrmImport"));
    setWindowTitle(QStringLiteral("Import Wizard"));
    m_editor = new TFrmConfigSet(userSettingsFile(), this);
    m_editor->setWizardFile([this] { return m_textFile; },
                            [this](const QString& path) {
                                m_textFile = path;
                                if (importKind() == ImportWizardState::TextFile)
                                    ImportFile->setText(path);
                            });

    m_groupsModel = new AccountGroupsModel(1, this);
    m_groups.setIndexName(QStringLiteral("ACTGRPNAME"));
    if (OpenAccountGroups(m_groups))
        m_groupsModel->reload(m_groups);

    Notebook1 = new QStackedWidget(this);
    Notebook1->setObjectName(QStringLiteral("Notebook1"));
    Notebook1->addWidget(buildWelcome());
    Notebook1->addWidget(buildSelect());
    Notebook1->addWidget(buildGroups());
    Notebook1->addWidget(buildFile());
    Notebook1->addWidget(buildPreview());
    Notebook1->addWidget(buildFinish());

    const WizardButtons buttons = layOutWizard(this, Notebook1);
    BtnBack = buttons.back;
    BtnNext = buttons.next;
    BtnCancel = buttons.cancel;
    connect(BtnBack, &QPushButton::clicked, this, &TFrmImport::BtnBackClick);
    connect(BtnNext, &QPushButton::clicked, this, &TFrmImport::BtnNextClick);
    connect(BtnCancel, &QPushButton::clicked, this, &TFrmImport::BtnCancelClick);

    // The last choices: the kind, the set (which names the file and the group), the
    // practice-system folder and the 835 file.
    // A new data folder gets the two shipped sets, which the state file names by default.
    InstallDefaultConfigSets(m_connection);
    m_state = LoadImportWizardState(m_connection);
    m_medisoftFolder = m_state.MedisoftFolder;
    m_file835 = m_state.FileName835;
    EdStartClaimNumber->setText(QString::number(m_state.LastClaimNumber));
    (m_state.ImportType == ImportWizardState::TextFile   ? rdImportASCII
     : m_state.ImportType == ImportWizardState::Medisoft ? rdImportMedisoft
                                                         : rdImport835Trans)
        ->setChecked(true);
    ConfigSet->setText(m_state.ConfigSet);
    if (m_groupsModel->rowCount() > 0)
        GridGroups->selectRow(0);
    selectGroup(CurrentGroupName);
    LoadSet();
    {
        const IniFile ini(userSettingsFile());
        RestoreGridLayout(Grid835List->horizontalHeader(), k835Fields, ini,
                          QString::fromLatin1(gridsection::GridImport835));
    }
    showPage();
}

TFrmImport::~TFrmImport() = default;

QString TFrmImport::userSettingsFile() const
{
    return UserSettings::filePath(m_connection.dataFolder(), SessionSettingsNo());
}

QWidget* TFrmImport::buildWelcome()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("Step1"));
    // The heading on a band of its own, as the program's other wizards have it.
    QWidget* banner = wizardBanner(QStringLiteral("Welcome"), QStringLiteral("Import Data to Quorvane"), page);
    // The six lines of the welcome text; lines that continue a sentence run on, so that the
    // text wraps at the window's width.
    const QStringList lines{QStringLiteral("Welcome to the Quorvane Import Wizard.  The wizard will guide you through "
                                           "the process "),
                            QStringLiteral("of importing data from another application into Quorvane.  "),
                            QString(),
                            QStringLiteral("Click Cancel to exit the wizard without importing data.  Answer the "
                                           "prompts and then click Next to "),
                            QStringLiteral("proceed through the necessary steps."),
                            QString()};
    auto* memo =
        wrappedLabel(lines[0] + lines[1] + u'\n' + lines[2] + u'\n' + lines[3] + lines[4] + u'\n' + lines[5], page);
    memo->setObjectName(QStringLiteral("Memo1"));
    rdImportASCII = new QRadioButton(QStringLiteral("Import Data from &ASCII Text File"), page);
    rdImportASCII->setObjectName(QStringLiteral("rdImportASCII"));
    rdImportMedisoft = new QRadioButton(QStringLiteral("Import Data from &Medisoft Software"), page);
    rdImportMedisoft->setObjectName(QStringLiteral("rdImportMedisoft"));
    rdImport835Trans = new QRadioButton(QStringLiteral("Import Data from ASC X12N &835 Transaction File"), page);
    rdImport835Trans->setObjectName(QStringLiteral("rdImport835Trans"));
    auto* kinds = new QButtonGroup(page);
    for (QRadioButton* r : {rdImportASCII, rdImportMedisoft, rdImport835Trans})
        kinds->addButton(r);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(banner);
    layout->addSpacing(8);
    layout->addWidget(memo);
    layout->addStretch(1);
    layout->addWidget(rdImportASCII);
    layout->addWidget(rdImportMedisoft);
    layout->addWidget(rdImport835Trans);
    m_step1 = page;
    return page;
}

QWidget* TFrmImport::buildSelect()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("Select"));

    m_selectText = new QWidget(page);
    m_selectText->setObjectName(QStringLiteral("SelectText"));
    auto* intro =
        wrappedLabel(QStringLiteral("You can create Import Configuration Sets that define the information needed by "
                                    "the Wizard.  If you have previously defined a Configuration Set, you can use it "
                                    "now.  Or, you can use one of the two default sets that were installed with your "
                                    "system.\n\nClick on the Select button to change the Configuration Set, or the "
                                    "Edit button to modify theselected set."),
                     m_selectText);
    auto* box = new QGroupBox(QStringLiteral("Selected Configuration Set:"), m_selectText);
    box->setObjectName(QStringLiteral("GroupConfigSet"));
    ConfigSet = new QLineEdit(box);
    ConfigSet->setObjectName(QStringLiteral("ConfigSet"));
    ConfigSet->setReadOnly(true);
    ConfigSet->setAccessibleName(QStringLiteral("Selected Configuration Set"));
    BtnSelectSet = new QPushButton(QStringLiteral("&Select Configuration Set..."), box);
    BtnSelectSet->setObjectName(QStringLiteral("BtnSelectSet"));
    BtnEditSet = new QPushButton(QStringLiteral("&Edit Configuration Set..."), box);
    BtnEditSet->setObjectName(QStringLiteral("BtnEditSet"));
    connect(BtnSelectSet, &QPushButton::clicked, this, &TFrmImport::BtnSelectSetClick);
    connect(BtnEditSet, &QPushButton::clicked, this, &TFrmImport::BtnEditSetClick);
    connect(ConfigSet, &QLineEdit::textChanged, this,
            [this](const QString& text) { BtnEditSet->setEnabled(!text.trimmed().isEmpty()); });
    auto* boxButtons = new QHBoxLayout;
    boxButtons->addWidget(BtnSelectSet);
    boxButtons->addWidget(BtnEditSet);
    boxButtons->addStretch(1);
    auto* boxLayout = new QVBoxLayout(box);
    boxLayout->addWidget(ConfigSet);
    boxLayout->addLayout(boxButtons);
    auto* textLayout = new QVBoxLayout(m_selectText);
    textLayout->setContentsMargins(0, 0, 0, 0);
    textLayout->addWidget(intro);
    textLayout->addSpacing(8);
    textLayout->addWidget(box);
    textLayout->addStretch(1);

    m_selectMedisoft = new QWidget(page);
    m_selectMedisoft->setObjectName(QStringLiteral("SelectMedisoft"));
    auto* claimIntro = wrappedLabel(
        QStringLiteral("Select the starting Medisoft claim number to be imported.  The number appearing below is the "
                       "last claim number imported from Medisoft.Patient and claim data will be imported into "
                       "Quorvane for each Medisoft claim with a status of either Denied or Challenge."),
        m_selectMedisoft);
    auto* claimBox = new QGroupBox(QStringLiteral("Claim Number Selection: "), m_selectMedisoft);
    EdStartClaimNumber = new QLineEdit(claimBox);
    EdStartClaimNumber->setObjectName(QStringLiteral("EdStartClaimNumber"));
    EdStartClaimNumber->setMaximumWidth(EdStartClaimNumber->fontMetrics().horizontalAdvance(QStringLiteral("0")) * 12);
    CkBxRefreshExisting = new QCheckBox(QStringLiteral("&Refresh Data For Claims Previously Imported: "), claimBox);
    CkBxRefreshExisting->setObjectName(QStringLiteral("CkBxRefreshExisting"));
    CkBxRefreshExisting->setLayoutDirection(Qt::RightToLeft); // the box after its caption
    auto* claimForm = new QFormLayout(claimBox);
    claimForm->addRow(QStringLiteral("&Import all denied claims starting with claim number:"), EdStartClaimNumber);
    claimForm->addRow(CkBxRefreshExisting);
    auto* medisoftLayout = new QVBoxLayout(m_selectMedisoft);
    medisoftLayout->setContentsMargins(0, 0, 0, 0);
    medisoftLayout->addWidget(claimIntro);
    medisoftLayout->addSpacing(8);
    medisoftLayout->addWidget(claimBox);
    medisoftLayout->addStretch(1);

    auto* layout = new QVBoxLayout(page);
    layout->addWidget(m_selectText);
    layout->addWidget(m_selectMedisoft);
    return page;
}

QWidget* TFrmImport::buildGroups()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("Step2"));
    auto* intro = wrappedLabel(
        QStringLiteral("Select the Account Group and database that the information will be imported into."), page);
    GridGroups = new QTableView(page);
    GridGroups->setObjectName(QStringLiteral("GridGroups"));
    GridGroups->setModel(m_groupsModel);
    GridGroups->setSelectionBehavior(QAbstractItemView::SelectRows);
    GridGroups->setSelectionMode(QAbstractItemView::SingleSelection);
    GridGroups->setEditTriggers(QAbstractItemView::NoEditTriggers);
    GridGroups->verticalHeader()->hide();
    GridGroups->verticalHeader()->setDefaultSectionSize(GridGroups->fontMetrics().height() + 8);
    GridGroups->horizontalHeader()->setStretchLastSection(true);
    GridGroups->setTabKeyNavigation(false);
    GridGroups->setWordWrap(false);
    auto* gridLabel = new QLabel(QStringLiteral("Import into this Account &Group"), page);
    gridLabel->setBuddy(GridGroups);

    // What an account number that is already in the group does: the set's "Overwrite".
    GroupOverwrite = new QGroupBox(QStringLiteral("When an Account Already Exists:"), page);
    GroupOverwrite->setObjectName(QStringLiteral("GroupOverwrite"));
    const char* names[] = {"RbOverwriteAlways", "RbOverwriteNever", "RbOverwriteAsk"};
    const QString texts[] = {QStringLiteral("&Replace it with the imported account"),
                             QStringLiteral("&Keep it and skip the imported line"),
                             QStringLiteral("As&k for each account")};
    auto* overwriteLayout = new QVBoxLayout(GroupOverwrite);
    for (int i = 0; i < 3; ++i) {
        RbOverwrite[i] = new QRadioButton(texts[i], GroupOverwrite);
        RbOverwrite[i]->setObjectName(QString::fromLatin1(names[i]));
        overwriteLayout->addWidget(RbOverwrite[i]);
    }
    RbOverwrite[0]->setChecked(true);

    auto* layout = new QVBoxLayout(page);
    layout->addWidget(intro);
    layout->addSpacing(8);
    layout->addWidget(gridLabel);
    layout->addWidget(GridGroups, 1);
    layout->addWidget(GroupOverwrite);
    return page;
}

QWidget* TFrmImport::buildFile()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("Step3"));
    LblStep3 = wrappedLabel(QString(), page);
    LblStep3->setObjectName(QStringLiteral("LblStep3"));
    GroupBox1 = new QGroupBox(page);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    ImportFile = new QLineEdit(GroupBox1);
    ImportFile->setObjectName(QStringLiteral("ImportFile"));
    BtnBrowse = new QPushButton(QStringLiteral("Bro&wse..."), GroupBox1);
    BtnBrowse->setObjectName(QStringLiteral("BtnBrowse"));
    connect(BtnBrowse, &QPushButton::clicked, this, &TFrmImport::BtnBrowseClick);
    connect(ImportFile, &QLineEdit::textEdited, this, [this](const QString& text) { fileOfKind() = text; });
    auto* boxLayout = new QHBoxLayout(GroupBox1);
    boxLayout->addWidget(ImportFile, 1);
    boxLayout->addWidget(BtnBrowse);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(LblStep3);
    layout->addSpacing(8);
    layout->addWidget(GroupBox1);
    layout->addStretch(1);
    return page;
}

QWidget* TFrmImport::buildPreview()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("Step5"));
    LblDate = new QLabel(page);
    LblDate->setObjectName(QStringLiteral("LblDate"));
    LblPayer = new QLabel(page);
    LblPayer->setObjectName(QStringLiteral("LblPayer"));
    auto* facts = new QFormLayout;
    facts->addRow(QStringLiteral("Transaction File Date:"), LblDate);
    facts->addRow(QStringLiteral("Payer:"), LblPayer);
    auto* intro = wrappedLabel(
        QStringLiteral("Below are the records in the selected transaction file.  Select the records to be imported."),
        page);
    m_preview = new Remit835PreviewModel(page);
    Grid835List = new QTableView(page);
    Grid835List->setObjectName(QStringLiteral("Grid835List"));
    Grid835List->setAccessibleName(QStringLiteral("Claims in the file"));
    Grid835List->setModel(m_preview);
    Grid835List->verticalHeader()->hide();
    Grid835List->horizontalHeader()->setSectionsMovable(true);
    Grid835List->setSelectionBehavior(QAbstractItemView::SelectRows);
    Grid835List->setSelectionMode(QAbstractItemView::SingleSelection);
    Grid835List->setTabKeyNavigation(false);
    Grid835List->setWordWrap(false);
    // Widths until the user's own layout is restored over them.
    Grid835List->setColumnWidth(Remit835PreviewModel::Import, 56);
    Grid835List->setColumnWidth(Remit835PreviewModel::ClaimStatus, 180);
    Grid835List->setColumnWidth(Remit835PreviewModel::PatientName, 170);
    connect(Grid835List, &QTableView::clicked, this, [this](const QModelIndex& index) {
        if (index.column() == Remit835PreviewModel::Import)
            m_preview->toggle(index.row());
    });
    auto* space = new QShortcut(QKeySequence(Qt::Key_Space), Grid835List, nullptr, nullptr, Qt::WidgetShortcut);
    connect(space, &QShortcut::activated, this, [this] { m_preview->toggle(Grid835List->currentIndex().row()); });
    LblWarnings = wrappedLabel(QString(), page);
    LblWarnings->setObjectName(QStringLiteral("LblWarnings"));
    LblWarnings->hide();
    auto* layout = new QVBoxLayout(page);
    layout->addLayout(facts);
    layout->addWidget(intro);
    layout->addWidget(Grid835List, 1);
    layout->addWidget(LblWarnings);
    return page;
}

QWidget* TFrmImport::buildFinish()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("Step6"));
    LblFinish = wrappedLabel(QString(), page);
    LblFinish->setObjectName(QStringLiteral("LblFinish"));
    ProgressBar1 = new QProgressBar(page);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setTextVisible(false);
    LblImporting = new QLabel(QStringLiteral("Importing:"), page);
    LblImporting->setObjectName(QStringLiteral("LblImporting"));
    LblStatus = new QLabel(page);
    LblStatus->setObjectName(QStringLiteral("LblStatus"));
    MemoResult = new QPlainTextEdit(page);
    MemoResult->setObjectName(QStringLiteral("MemoResult"));
    MemoResult->setReadOnly(true);
    MemoResult->setAccessibleName(QStringLiteral("Import Results"));
    auto* status = new QHBoxLayout;
    status->addWidget(LblImporting);
    status->addWidget(LblStatus, 1);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(LblFinish);
    layout->addSpacing(8);
    layout->addWidget(ProgressBar1);
    layout->addLayout(status);
    layout->addWidget(MemoResult, 1);
    layout->addStretch(0);
    for (QWidget* w : std::initializer_list<QWidget*>{ProgressBar1, LblImporting, LblStatus, MemoResult})
        w->hide();
    return page;
}

int TFrmImport::importKind() const
{
    if (rdImportASCII->isChecked())
        return ImportWizardState::TextFile;
    if (rdImportMedisoft->isChecked())
        return ImportWizardState::Medisoft;
    return ImportWizardState::Ansi835;
}

QString& TFrmImport::fileOfKind()
{
    switch (importKind()) {
    case ImportWizardState::TextFile:
        return m_textFile;
    case ImportWizardState::Medisoft:
        return m_medisoftFolder;
    default:
        return m_file835;
    }
}

double TFrmImport::targetGroupNo() const
{
    const QModelIndex current = GridGroups->currentIndex();
    const qint64 rowId = m_groupsModel->rowIdAt(current.isValid() ? current.row() : -1);
    auto& groups = const_cast<Table&>(m_groups);
    if (rowId == 0 || !groups.locateRowId(rowId))
        return 0;
    return groups["ACTGRPORD"].asFloat();
}

QString TFrmImport::targetGroupName() const
{
    const QModelIndex current = GridGroups->currentIndex();
    return current.isValid() ? m_groupsModel->nameAt(current.row()) : QString();
}

void TFrmImport::selectGroup(const QString& name)
{
    const int row = m_groupsModel->rowOfName(name);
    if (row < 0)
        return;
    GridGroups->selectRow(row);
    GridGroups->scrollTo(m_groupsModel->index(row, 0));
}

void TFrmImport::showPage()
{
    const int kind = importKind();
    Notebook1->setCurrentIndex(m_step - 1);
    switch (m_step) {
    case 2:
        m_selectText->setVisible(kind != ImportWizardState::Medisoft);
        m_selectMedisoft->setVisible(kind == ImportWizardState::Medisoft);
        break;
    case 3:
        GroupOverwrite->setVisible(kind == ImportWizardState::TextFile);
        break;
    case 4:
        if (kind == ImportWizardState::Medisoft) {
            LblStep3->setText(QStringLiteral("Select the location of the Medisoft data to be imported.  The selected "
                                             "folder should contain the tables exported from Medisoft as CSV files: "
                                             "MWCLA.csv, MWTRN.csv, MWCAS.csv, MWPAT.csv, MWINS.csv and MWPHY.csv"));
            GroupBox1->setTitle(QStringLiteral("Medisoft Data Location:"));
        } else if (kind == ImportWizardState::Ansi835) {
            LblStep3->setText(QStringLiteral("Select the 835 Transaction file to be imported, then click Next to "
                                             "preview the data in the selected 835 file."));
            GroupBox1->setTitle(QStringLiteral("File to import:"));
        } else {
            LblStep3->setText(QStringLiteral("Select the name of the file that contains the information that you "
                                             "desire to be imported."));
            GroupBox1->setTitle(QStringLiteral("File to import:"));
        }
        ImportFile->setText(fileOfKind());
        break;
    case 6:
        if (!m_finished) {
            LblFinish->setText(QStringLiteral("The Import Wizard now has the necessary information to complete the "
                                              "import of data.  \n\nClick Finish to import the data, or Cancel to "
                                              "abort this process."));
        }
        break;
    default:
        break;
    }
    const bool busy = m_importing || m_reading;
    BtnBack->setEnabled(m_step > 1 && !m_finished && !busy);
    BtnNext->setText(m_step == 6 ? kWizardFinish : kWizardNext);
    BtnNext->setEnabled(!m_finished && !busy);
}

void TFrmImport::BtnNextClick()
{
    if (m_finished || m_importing || m_reading)
        return;
    const bool finishing = BtnNext->text() == kWizardFinish;
    const int kind = importKind();
    if (m_step < 6) {
        ++m_step;
        if (kind != ImportWizardState::Ansi835 && m_step == 5)
            m_step = 6;
        if (kind == ImportWizardState::Ansi835 && m_step == 2)
            m_step = 3;
    }
    // The 835 file is checked while its page still shows, and read once the preview shows.
    if (kind == ImportWizardState::Ansi835 && m_step == 5 && !read835())
        m_step = 4;
    showPage();
    if (finishing)
        finish();
}

void TFrmImport::BtnBackClick()
{
    if (m_finished || m_importing || m_reading)
        return;
    const int kind = importKind();
    if (m_step > 1) {
        --m_step;
        if (kind != ImportWizardState::Ansi835 && m_step == 5)
            m_step = 4;
        if (kind == ImportWizardState::Ansi835 && m_step == 2)
            m_step = 1;
    }
    showPage();
}

void TFrmImport::BtnCancelClick()
{
    reject();
}

void TFrmImport::reject()
{
    m_cancel = true;
    // An import under way stops before its next line, keeping what it saved, and a file
    // being read stops; the wizard closes when either has stopped.
    if (m_importing || m_reading)
        return;
    TQVRDialog::reject();
}

void TFrmImport::closeEvent(QCloseEvent* event)
{
    if (m_importing || m_reading) {
        m_cancel = true;
        event->ignore();
        return;
    }
    TQVRDialog::closeEvent(event);
}

void TFrmImport::done(int result)
{
    if (m_importing || m_reading) {
        m_cancel = true;
        return;
    }
    IniFile ini(userSettingsFile());
    SaveGridLayout(Grid835List->horizontalHeader(), k835Fields, ini, QString::fromLatin1(gridsection::GridImport835));
    TQVRDialog::done(result);
}

void TFrmImport::showEvent(QShowEvent* event)
{
    TQVRDialog::showEvent(event);
    if (m_shown)
        return;
    m_shown = true;
    // The payers and the 835 code lists: without them nothing can be imported.
    if (!OpenCarriers(m_payers) || !OpenAnsiLQ02(m_ansiLQ02) || !OpenAnsiCLP02(m_ansiCLP02))
        QTimer::singleShot(0, this, &TFrmImport::BtnCancelClick);
}

void TFrmImport::BtnBrowseClick()
{
    const int kind = importKind();
    const QString current = ImportFile->text();
    const QString dir = QFileInfo(current).isDir() ? current : QFileInfo(current).absolutePath();
    if (kind == ImportWizardState::Medisoft) {
        const QString chosen = fileDialogService().openFile(QStringLiteral("Select Medisoft Data to import"), dir,
                                                            QStringLiteral("Medisoft Data|*.csv"));
        if (chosen.isEmpty())
            return;
        m_medisoftFolder = QFileInfo(chosen).absolutePath();
        ImportFile->setText(m_medisoftFolder);
        return;
    }
    const bool is835 = kind == ImportWizardState::Ansi835;
    const QString chosen = fileDialogService().openFile(is835 ? QStringLiteral("Select 835 Transaction File to import")
                                                              : QStringLiteral("Select File to import"),
                                                        dir, is835 ? QStringLiteral("All Files|*.*") : kTextFilter);
    if (chosen.isEmpty())
        return;
    fileOfKind() = chosen;
    ImportFile->setText(chosen);
}

void TFrmImport::BtnSelectSetClick()
{
    const QString current = ConfigSet->text();
    QString chosen =
        fileDialogService().openOrNewFile(QStringLiteral("Select Configuration Set"), QFileInfo(current).absolutePath(),
                                          QStringLiteral("Configuration Set Files|*.SET|All Files|*.*"));
    if (chosen.isEmpty())
        return;
    if (QFileInfo(chosen).suffix().isEmpty() && !QFileInfo::exists(chosen))
        chosen += QStringLiteral(".SET");
    ConfigSet->setText(chosen);
    LoadSet();
}

void TFrmImport::BtnEditSetClick()
{
    if (ConfigSet->text().trimmed().isEmpty())
        return;
    EditSet();
}

void TFrmImport::LoadSet()
{
    const qvr::ConfigSet set = LoadConfigSet(ConfigSet->text());
    m_editor->setSetPath(ConfigSet->text());
    m_editor->loadSettings(set);
    RbOverwrite[set.Overwrite == 2 ? 1 : set.Overwrite == 3 ? 2 : 0]->setChecked(true);
    m_textFile = set.InputFile;
    if (importKind() == ImportWizardState::TextFile)
        ImportFile->setText(m_textFile);
    selectGroup(set.GroupName);
}

bool TFrmImport::SaveSetSettings()
{
    const QString path = ConfigSet->text();
    if (path.trimmed().isEmpty())
        return false;
    qvr::ConfigSet set;
    m_editor->applySettings(&set);
    set.Overwrite = RbOverwrite[1]->isChecked() ? 2 : RbOverwrite[2]->isChecked() ? 3 : 1;
    set.InputFile = m_textFile;
    set.GroupName = targetGroupName();
    // A set named in a folder that is not there yet (the data folder's ImportExport on a
    // new installation) gets it.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QString reason;
    if (!SaveConfigSetSettings(path, set, &reason)) {
        error(QStringLiteral("The configuration set could not be saved.  ") + reason);
        return false;
    }
    return true;
}

bool TFrmImport::EditSet()
{
    m_editor->setSetPath(ConfigSet->text());
    if (m_editor->exec() != QDialog::Accepted) {
        LoadSet();
        return false;
    }
    if (!SaveSetSettings())
        return false;
    QString reason;
    if (!SaveConfigSetFields(ConfigSet->text(), m_editor->selectedEntries(), &reason)) {
        error(QStringLiteral("The fields of the configuration set could not be saved.  ") + reason);
        return false;
    }
    return true;
}

bool TFrmImport::saveState()
{
    ImportWizardState state = m_state;
    state.ConfigSet = ConfigSet->text();
    state.ImportType = importKind();
    state.MedisoftFolder = m_medisoftFolder;
    state.FileName835 = m_file835;
    QString reason;
    if (!SaveImportWizardState(m_connection, state, &reason)) {
        error(QStringLiteral("The import choices could not be saved.  ") + reason);
        return false;
    }
    m_state = state;
    return true;
}

void TFrmImport::finish()
{
    if (importKind() == ImportWizardState::TextFile)
        importText();
    else if (importKind() == ImportWizardState::Ansi835)
        import835();
    else if (importKind() == ImportWizardState::Medisoft)
        importPractice();
}

void TFrmImport::enterImporting()
{
    m_importing = true;
    m_cancel = false;
    ProgressBar1->setRange(0, 1000);
    ProgressBar1->setValue(0);
    for (QWidget* w : std::initializer_list<QWidget*>{ProgressBar1, LblImporting, LblStatus})
        w->show();
    LblStatus->clear();
    BtnBack->setEnabled(false);
    BtnNext->setEnabled(false);
}

void TFrmImport::leaveImporting()
{
    m_importing = false;
    m_imported = true;
    for (QWidget* w : std::initializer_list<QWidget*>{ProgressBar1, LblImporting, LblStatus})
        w->hide();
}

bool TFrmImport::read835()
{
    m_preview->clear();
    m_remit = Remit835File();
    LblDate->setText(QStringLiteral("Reading File..."));
    LblPayer->setText(QStringLiteral("Reading File..."));
    LblWarnings->hide();
    const QString path = ImportFile->text().trimmed();
    m_file835 = path;
    if (path.isEmpty() || !QFileInfo(path).isFile()) {
        warn(QStringLiteral("Unable to locate the specified file(") + path +
             QStringLiteral(").  Please select a valid file to import."));
        return false;
    }
    QDate earlier;
    QString logError;
    if (FindEarlierRemit835Import(m_connection, path, &earlier, &logError)) {
        if (confirm(Remit835ReimportQuestion(path, earlier), MsgButtons::YesNo) != MsgAnswer::Yes)
            return false;
    } else if (!logError.isEmpty()) {
        warn(logError);
        TQVRDialog::reject();
        return false;
    }

    // The read lets events through now and then, so a large file keeps the window alive
    // and Cancel can stop it.
    m_reading = true;
    m_cancel = false;
    showPage();
    {
        WaitCursor wait;
        Remit835ReadOptions options;
        options.cancel = &m_cancel;
        options.progress = [this](qint64 done, qint64 total) {
            LblDate->setText(QStringLiteral("Reading File... %1%").arg(total > 0 ? done * 100 / total : 0));
            QCoreApplication::processEvents();
        };
        m_remit = ReadRemit835(path, options);
    }
    m_reading = false;
    if (m_cancel || m_remit.cancelled) {
        // Cancel (or closing the window) while reading: the user is leaving the wizard.
        m_remit = Remit835File();
        TQVRDialog::reject();
        return false;
    }
    if (!m_remit.error.isEmpty()) {
        warn(m_remit.error);
        m_remit = Remit835File();
        return false;
    }

    // The claim status texts the grid shows, read once rather than per row.
    QHash<QString, QString> status;
    if (m_ansiCLP02.isOpen()) {
        std::vector<Table::Row> rows;
        m_ansiCLP02.readRows(nullptr, false, 0, 100000, &rows);
        const int code = m_ansiCLP02.fieldIndex("CODE");
        const int desc = m_ansiCLP02.fieldIndex("DESC");
        for (const Table::Row& r : rows)
            status.insert(r.values[size_t(code)].toString().trimmed(), r.values[size_t(desc)].toString());
    }
    LblDate->setText(ShortDateFromText8(m_remit.productionDate()));
    LblPayer->setText(m_remit.payerNames());
    m_preview->reset(&m_remit, std::move(status));
    if (m_preview->rowCount() > 0)
        Grid835List->setCurrentIndex(m_preview->index(0, Remit835PreviewModel::Import));

    QStringList notes = m_remit.warnings;
    qsizetype claimNotes = 0;
    for (const Remit835Claim& c : m_remit.claims) {
        if (c.warnings.isEmpty())
            continue;
        if (++claimNotes <= 5)
            notes << QStringLiteral("Claim %1: %2").arg(c.CLP01, c.warnings.join(QStringLiteral("; ")));
    }
    if (claimNotes > 5)
        notes << QStringLiteral("%1 more claims have notes; point at a claim to see its own.").arg(claimNotes - 5);
    if (m_remit.claims.empty())
        notes << QStringLiteral("The file holds no claims.");
    LblWarnings->setText(notes.join(u'\n'));
    LblWarnings->setVisible(!notes.isEmpty());
    showPage();
    return true;
}

void TFrmImport::import835()
{
    const double groupNo = targetGroupNo();
    enterImporting();
    {
        WaitCursor wait;
        Remit835ImportHooks hooks;
        hooks.cancel = &m_cancel;
        hooks.progress = [this](qint64 claim, qint64 claims) {
            ProgressBar1->setValue(claims > 0 ? int(claim * 1000 / claims) : 0);
            LblStatus->setText(Remit835ProgressText(claim, claims));
            QCoreApplication::processEvents();
        };
        m_remitResult =
            ImportRemit835(m_connection, m_remit, m_preview->ticks(), groupNo, SessionUser.UserNo, m_file835, hooks);
    }
    leaveImporting();
    const Remit835ImportResult& r = m_remitResult;
    if (r.cancelled) {
        // Cancel closes the wizard once the import has stopped; the claims saved stay.
        saveState();
        TQVRDialog::reject();
        return;
    }
    const bool nothingDone = r.imported == 0 && r.modified == 0 && r.failed == 0 && r.skipped == 0;
    if (!r.error.isEmpty() && nothingDone) {
        // The tables could not be opened or the log not written: nothing to show.
        warn(r.error);
        saveState();
        TQVRDialog::reject();
        return;
    }
    QStringList lines;
    lines << counted(r.imported, "claim imported as a new account.", "claims imported as new accounts.");
    lines << counted(r.modified, "claim updated an account of an earlier remittance.",
                     "claims updated accounts of earlier remittances.");
    lines << counted(r.skipped, "claim not ticked and left out.", "claims not ticked and left out.");
    lines << failureLines(r.failed, r.firstFailure, r.payersAdded);
    showResult(QStringLiteral("The import process is complete.  Details on the items imported can be viewed via the "
                              "[Import/Export|View Import Logs] File menu option."),
               lines, r.error);
}

void TFrmImport::importText()
{
    // The input first: after a warning the wizard stays on this page.
    const QString file = m_textFile.trimmed();
    if (file.isEmpty()) {
        warn(QStringLiteral("Invalid Import File.  Please select the name of the file to import."));
        return;
    }
    qvr::ConfigSet set = LoadConfigSet(ConfigSet->text());
    m_editor->applySettings(&set);
    set.Overwrite = RbOverwrite[1]->isChecked() ? 2 : RbOverwrite[2]->isChecked() ? 3 : 1;
    if (!HasRequiredField(set)) {
        warn(
            set.isNotes()
                ? QStringLiteral("The field called, Patient Account Number, is required on each record being imported.")
                : QStringLiteral("The field called, Account Number, is required on each record being imported."));
        return;
    }
    const double groupNo = targetGroupNo();

    m_importing = true;
    m_cancel = false;
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    for (QWidget* w : std::initializer_list<QWidget*>{ProgressBar1, LblImporting, LblStatus})
        w->show();
    LblStatus->clear();
    BtnBack->setEnabled(false);
    BtnNext->setEnabled(false);
    {
        WaitCursor wait;
        TextImportHooks hooks;
        hooks.cancel = &m_cancel;
        hooks.progress = [this](qint64 line, qint64 lineCount) {
            // Progress in parts of a thousand: a bar's range is an int, a file's lines need not be.
            ProgressBar1->setRange(0, 1000);
            ProgressBar1->setValue(lineCount > 0 ? int(line * 1000 / lineCount) : 0);
            LblStatus->setText(QStringLiteral("Importing Record %1 of %2 records").arg(line).arg(lineCount));
            QCoreApplication::processEvents();
        };
        m_result = RunTextImport(m_connection, set, file, groupNo, hooks);
    }
    m_importing = false;
    m_imported = true;
    if (m_result.cancelled) {
        saveState();
        SaveSetSettings();
        TQVRDialog::reject();
        return;
    }
    if (m_result.linesRead == 0 && !m_result.error.isEmpty()) {
        // Nothing was read (the file cannot be opened, the tables cannot be): nothing to show.
        for (QWidget* w : std::initializer_list<QWidget*>{ProgressBar1, LblImporting, LblStatus})
            w->hide();
        warn(m_result.error);
        saveState();
        SaveSetSettings();
        TQVRDialog::reject();
        return;
    }
    for (QWidget* w : std::initializer_list<QWidget*>{ProgressBar1, LblImporting, LblStatus})
        w->hide();
    SaveSetSettings();
    showResult(QStringLiteral("The import process is complete."), resultLines(m_result, set.isNotes()), m_result.error);
}

void TFrmImport::importPractice()
{
    const QString folder = ImportFile->text().trimmed();
    m_medisoftFolder = folder;
    // The folder is checked before anything is shown as importing: a wrong folder closes
    // the wizard with its warning.
    const QString problem = CheckPracticeFolder(folder);
    if (!problem.isEmpty()) {
        warn(problem);
        saveState();
        TQVRDialog::reject();
        return;
    }
    PracticeImportOptions options;
    options.folder = folder;
    options.startText = EdStartClaimNumber->text();
    options.refreshExisting = CkBxRefreshExisting->isChecked();
    options.groupNo = targetGroupNo();
    enterImporting();
    LblStatus->setText(QStringLiteral("Importing Records..."));
    {
        WaitCursor wait;
        PracticeImportHooks hooks;
        hooks.cancel = &m_cancel;
        hooks.progress = [this](qint64 done, qint64 total) {
            ProgressBar1->setValue(total > 0 ? int(std::min(done, total) * 1000 / total) : 0);
            QCoreApplication::processEvents();
        };
        m_practiceResult = RunPracticeImport(m_connection, options, hooks);
    }
    leaveImporting();
    const PracticeImportResult& r = m_practiceResult;
    // The last claim examined is remembered whatever happened after the files were read,
    // so that the next import carries on from there.
    if (r.opened) {
        m_state.LastClaimNumber = r.lastClaimNumber;
        EdStartClaimNumber->setText(QString::number(r.lastClaimNumber));
    }
    if (r.cancelled || !r.opened) {
        saveState();
        if (!r.error.isEmpty())
            warn(r.error);
        TQVRDialog::reject();
        return;
    }
    QStringList lines;
    lines << counted(r.imported, "claim imported as a new account.", "claims imported as new accounts.");
    lines << counted(r.refreshed, "account of an earlier import refreshed.", "accounts of earlier imports refreshed.");
    lines << counted(r.existing, "claim imported before and left as it was.",
                     "claims imported before and left as they were.");
    lines << counted(r.notDenied, "claim not denied or challenged.", "claims not denied or challenged.");
    if (r.incomplete > 0)
        lines << counted(r.incomplete, "claim without transactions, case or patient left out.",
                         "claims without transactions, case or patient left out.");
    lines << failureLines(r.failed, r.firstFailure, r.payersAdded);
    lines << QStringLiteral("Last claim number examined: %1").arg(r.lastClaimNumber);
    showResult(QStringLiteral("The import process is complete."), lines, r.error);
}

QStringList TFrmImport::failureLines(qint64 failed, const QString& firstFailure, qint64 payersAdded)
{
    QStringList lines;
    if (failed > 0) {
        lines << counted(failed, "claim could not be saved and was not imported.",
                         "claims could not be saved and were not imported.");
        if (!firstFailure.isEmpty())
            lines << QStringLiteral("The first: ") + firstFailure;
    }
    if (payersAdded > 0)
        lines << counted(payersAdded, "new payer added.", "new payers added.");
    return lines;
}

void TFrmImport::showResult(const QString& finishText, QStringList lines, const QString& error)
{
    m_finished = true;
    BtnCancel->setEnabled(true);
    BtnCancel->setText(QStringLiteral("&Close"));
    LblFinish->setText(finishText);
    if (!error.isEmpty())
        lines << QStringLiteral("The import stopped: ") + error;
    MemoResult->setPlainText(lines.join(u'\n'));
    MemoResult->show();
    showPage();
    BtnCancel->setFocus();
    saveState();
    if (!error.isEmpty())
        warn(error);
}
