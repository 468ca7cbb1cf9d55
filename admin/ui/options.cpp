/*
 * Shows the shared configuration row, the two lists of twenty names and the settings file in one
 * tabbed dialog, and saves them on OK. The constructor opens the tables and begins editing before
 * the pages are built, because configBox() takes lengths from the table definition; loadValues()
 * then fills the boxes. Typing stays in the boxes, and the display choice in m_display, until
 * BtnOKClick() has checked the input, posted the rows, written the settings and applied them.
 * Letter details are the exception: editLetterDetail() works on the shared row at once. Leaving
 * without saving ends in cancelEdits().
 */
#include "admin/ui/options.h"

#include "admin/options_rules.h"
#include "admin/ui/sample_page.h"
#include "admin/ui/user_fields.h"

#include "core/data_module.h"
#include "core/process_signals.h"
#include "core/services/message_service.h"
#include "core/storage/table_files.h"
#include "ui/document_editor.h"

#include <QCheckBox>
#include <QDoubleValidator>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QShowEvent>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

using namespace qvr;

namespace {

const QString kStatusTypesBlank = QStringLiteral("No blank status types should appear in the middle of the list.");
const QString kLevelsBlank = QStringLiteral("No blank priority levels should appear in the middle of the list.");
const QString kNegativeMinutes = QStringLiteral("The number of minutes of inactivity cannot be negative.");
const QString kBadMargin = QStringLiteral("The letter margins must be given in inches, as numbers of 0 or more.");

// Order is top, left, right, bottom: loadValues() and BtnOKClick() pair entry i with entry i of
// their own box arrays, so a change here has to be made there too.
const char* const kMarginFields[] = {"MARGINT", "MARGINL", "MARGINR", "MARGINB"};

// Roughly as wide as `chars` characters of the box's font, for boxes that hold short values.
void fitWidth(QLineEdit* box, int chars)
{
    // Measured with the digit 0, plus a fixed 14 pixels: ten characters at 8 pixels each give 94.
    // Only the visible width is fixed; longer text scrolls within the box.
    box->setFixedWidth(QFontMetrics(box->font()).horizontalAdvance(QLatin1Char('0')) * chars + 14);
}

QLabel* wrappedText(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    return label;
}

QStringList boxTexts(const std::array<QLineEdit*, 20>& boxes)
{
    // Position i holds box i, blank texts included, so an index found in this list can be used
    // directly on the array of boxes.
    QStringList texts;
    for (const QLineEdit* box : boxes)
        texts << box->text();
    return texts;
}

} // namespace

TFrmOptions::TFrmOptions(QWidget* parent) : TQVRDialog(parent)
{
    setObjectName(QStringLiteral("FrmOptions"));
    setWindowTitle(QStringLiteral("Configuration Options"));

    TDM1* dm = DM1();
    // m_config points at the data module's own table, which other code shares, while m_statTypes
    // and m_levels belong to the dialog and need the connection before they can be opened. Without
    // a data module none of this is done, and the pages are still built, just without table
    // values.
    if (dm) {
        m_config = dm->TblConfig;
        m_statTypes.setConnection(&dm->AdsConnection1);
        m_levels.setConnection(&dm->AdsConnection1);
        // The shared row stays open for the session; it is opened here only when start-up did not.
        m_tablesOpen = (m_config->isOpen() || OpenConfig(*m_config)) && OpenStatusTypes(m_statTypes) &&
                       OpenPriorityLevels(m_levels);
    }
    if (m_tablesOpen) {
        m_config->first();
        m_statTypes.first();
        m_levels.first();
        // Editing starts now, as the boxes show the rows: a change saved meanwhile at
        // another workstation is then reported on OK instead of being overwritten unseen.
        for (Table* t : {m_config, &m_statTypes, &m_levels}) {
            // An empty table gets a new row through append(), which gives OK a row to fill. A
            // table found in another state than Browse is left as it is.
            if (t->state() == Table::State::Browse)
                t->isEmpty() ? t->append() : t->edit();
        }
    }

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    // The create calls also register the boxes, in m_configBoxes, the numbered arrays or member
    // pointers, which is why loadValues() has to wait until all six pages exist.
    TabProvider = createProviderPage();
    TabLetters = createLettersPage();
    TabUserFields = createUserFieldsPage();
    TabStatusTypes = createNumberedPage(
        QStringLiteral(
            "Status Types are used to define the status of a patient account.  The 20 status types can be "
            "defined to your specific needs.  Note that changing a type that has been used will change every "
            "occurrence of the existing type to that of the new type."),
        "EdStatType", EdStatType);
    TabPriorityLevels = createNumberedPage(
        QStringLiteral("Priority Levels are used to escalate patient accounts.  The 20 priority levels can be defined "
                       "to your specific needs.  Note that changing a level that has been used will change every "
                       "occurrence of the existing level to that of the new level."),
        "EdLevel", EdLevel);
    TabHipaa = createHipaaPage();
    TabProvider->setObjectName(QStringLiteral("TabProvider"));
    TabLetters->setObjectName(QStringLiteral("TabLetters"));
    TabUserFields->setObjectName(QStringLiteral("TabUserFields"));
    TabStatusTypes->setObjectName(QStringLiteral("TabStatusTypes"));
    TabPriorityLevels->setObjectName(QStringLiteral("TabPriorityLevels"));
    TabHipaa->setObjectName(QStringLiteral("TabHipaa"));
    PageControl1->addTab(TabProvider, QStringLiteral("Provider"));
    PageControl1->addTab(TabLetters, QStringLiteral("Letters"));
    PageControl1->addTab(TabUserFields, QStringLiteral("User Fields"));
    PageControl1->addTab(TabStatusTypes, QStringLiteral("Status Types"));
    PageControl1->addTab(TabPriorityLevels, QStringLiteral("Priority Levels"));
    PageControl1->addTab(TabHipaa, QStringLiteral("HIPAA"));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(PageControl1);
    layout->addWidget(okCancelButtons(this, [this] { BtnOKClick(); }));

    loadValues();
    PageControl1->setCurrentWidget(TabProvider);
}

TFrmOptions::~TFrmOptions()
{
    // Closed by any way that did not save: nothing of it may stay pending on the shared row.
    cancelEdits();
}

QLineEdit* TFrmOptions::configBox(const char* name, const char* field, int maxLength)
{
    auto* box = new QLineEdit(this);
    box->setObjectName(QString::fromLatin1(name));
    if (maxLength <= 0 && m_config && m_config->definition()) {
        const int i = m_config->fieldIndex(field);
        if (i >= 0)
            maxLength = m_config->fieldDef(i).width;
    }
    if (maxLength > 0)
        box->setMaxLength(maxLength);
    // This list links columns to boxes: loadValues(), BtnOKClick() and the label lookup of
    // BtnUserFieldsClick() all walk it. With 10 provider and 23 user field boxes it ends up with
    // 33 entries; a box not made here has to be loaded and saved separately.
    m_configBoxes.append({QString::fromLatin1(field), box});
    return box;
}

QWidget* TFrmOptions::createProviderPage()
{
    auto* page = new QWidget(this);
    auto* group = new QGroupBox(QStringLiteral("Default Provider Address:"), page);
    group->setObjectName(QStringLiteral("GrpProviderAddress"));
    auto* address = new QFormLayout(group);
    // The & in a caption gives the box its shortcut through the buddy. A visibleChars of 0 lets
    // the box stretch with the form; a positive value fixes its width without changing how much
    // text it takes: the state box is sized for 14 characters but keeps the limit set by
    // configBox().
    const auto row = [page](QFormLayout* form, const QString& caption, QLineEdit* box, int visibleChars = 0) {
        auto* label = new QLabel(caption, page);
        label->setBuddy(box);
        if (visibleChars > 0)
            fitWidth(box, visibleChars);
        form->addRow(label, box);
    };
    row(address, QStringLiteral("&Name:"), configBox("EdName", "NAME"));
    row(address, QStringLiteral("Address &1:"), configBox("EdAddress1", "ADDRESS1"));
    row(address, QStringLiteral("Address &2:"), configBox("EdAddress2", "ADDRESS2"));
    row(address, QStringLiteral("Address &3:"), configBox("EdAddress3", "ADDRESS3"));
    row(address, QStringLiteral("&City:"), configBox("EdCity", "CITY"), 26);
    row(address, QStringLiteral("&State:"), configBox("EdState", "STATE"), 14);
    row(address, QStringLiteral("&Zip:"), configBox("EdZip", "ZIP"), 10);
    row(address, QStringLiteral("N&umber:"), configBox("EdNumber", "NUMBER"), 20);

    auto* phones = new QFormLayout;
    row(phones, QStringLiteral("&Phone Number:"), configBox("EdPhone", "PHONE"), 15);
    row(phones, QStringLiteral("&Fax Number:"), configBox("EdFax", "FAX"), 15);

    auto* layout = new QVBoxLayout(page);
    layout->addWidget(group);
    layout->addLayout(phones);
    layout->addStretch();
    return page;
}

QWidget* TFrmOptions::createLettersPage()
{
    auto* page = new QWidget(this);
    auto* group = new QGroupBox(QStringLiteral("Default Letter Margins:"), page);
    group->setObjectName(QStringLiteral("GrpLetterMargins"));

    auto* boxes = new QGridLayout;
    const auto margin = [&](const char* name, const QString& caption, int row) {
        auto* box = new QLineEdit(group);
        box->setObjectName(QString::fromLatin1(name));
        // The validator only filters typing: setText() passes it by, and unfinished input may
        // stand in the box, so BtnOKClick() reads each margin again through marginValue().
        // Standard notation keeps exponents such as 1e1 out.
        auto* validator = new QDoubleValidator(0, 10, 3, box);
        validator->setNotation(QDoubleValidator::StandardNotation);
        box->setValidator(validator);
        fitWidth(box, 6);
        auto* label = new QLabel(caption, group);
        label->setBuddy(box);
        boxes->addWidget(label, row, 0);
        boxes->addWidget(box, row, 1);
        connect(box, &QLineEdit::textChanged, this, &TFrmOptions::updateSamplePage);
        return box;
    };
    EdMarginTop = margin("EdMarginTop", QStringLiteral("&Top"), 0);
    EdMarginLeft = margin("EdMarginLeft", QStringLiteral("&Left"), 1);
    EdMarginRight = margin("EdMarginRight", QStringLiteral("&Right"), 2);
    EdMarginBottom = margin("EdMarginBottom", QStringLiteral("&Bottom"), 3);
    boxes->setColumnStretch(2, 1);

    SamplePage = new TSamplePage(group);
    auto* top = new QHBoxLayout;
    top->addLayout(boxes);
    top->addWidget(SamplePage, 0, Qt::AlignTop);

    auto* groupLayout = new QVBoxLayout(group);
    groupLayout->addLayout(top);
    groupLayout->addWidget(
        wrappedText(QStringLiteral("Letter margins can be adjusted to accomodate your letterhead."), group));

    BtnHeaderDetail = new QPushButton(QStringLiteral("Default Header Detail..."), page);
    BtnHeaderDetail->setObjectName(QStringLiteral("BtnHeaderDetail"));
    BtnFooterDetail = new QPushButton(QStringLiteral("Default Footer Detail..."), page);
    BtnFooterDetail->setObjectName(QStringLiteral("BtnFooterDetail"));
    for (QPushButton* b : {BtnHeaderDetail, BtnFooterDetail})
        b->setEnabled(hasDocumentEditor());
    // HEADER and FOOTER are columns of the configuration row without a box here; they are absent
    // from m_configBoxes, so BtnOKClick() does not pass them on among its values.
    connect(BtnHeaderDetail, &QPushButton::clicked, this,
            [this] { editLetterDetail(QStringLiteral("HEADER"), QStringLiteral("Default Header Detail")); });
    connect(BtnFooterDetail, &QPushButton::clicked, this,
            [this] { editLetterDetail(QStringLiteral("FOOTER"), QStringLiteral("Default Footer Detail")); });
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(BtnHeaderDetail);
    buttons->addWidget(BtnFooterDetail);
    buttons->addStretch();

    auto* layout = new QVBoxLayout(page);
    layout->addWidget(group);
    layout->addLayout(buttons);
    layout->addStretch();
    return page;
}

QWidget* TFrmOptions::createUserFieldsPage()
{
    auto* page = new QWidget(this);
    // Builds count boxes whose object names and columns share a number: prefix EdLong with field
    // LONG and i = 2 gives EdLong2 bound to LONG2. The numbers start at 1, and the five calls
    // below make 5 + 3 + 5 + 5 + 5 = 23 boxes, the figure quoted in the page's text.
    const auto fieldGroup = [&](const char* groupName, const QString& title, const char* boxPrefix, const char* field,
                                int count) {
        auto* group = new QGroupBox(title, page);
        group->setObjectName(QString::fromLatin1(groupName));
        auto* form = new QFormLayout(group);
        for (int i = 1; i <= count; ++i) {
            const QByteArray name = QByteArray(boxPrefix) + QByteArray::number(i);
            const QByteArray column = QByteArray(field) + QByteArray::number(i);
            // The fifth label of each kind is shorter, as the Account Center's narrower columns need.
            QLineEdit* box = configBox(name.constData(), column.constData(), i == 5 ? 40 : 60);
            auto* label = new QLabel(QStringLiteral("Field %1:").arg(i), group);
            label->setBuddy(box);
            form->addRow(label, box);
        }
        return group;
    };
    QGroupBox* strings = fieldGroup("GrpString", QStringLiteral("&String Field Descriptions (50 Characters Max):"),
                                    "EdString", "STRING", 5);
    QGroupBox* longs =
        fieldGroup("GrpLong", QStringLiteral("String &Field Descriptions (100 Characters Max):"), "EdLong", "LONG", 3);
    QGroupBox* bools = fieldGroup("GrpBool", QStringLiteral("&Yes/No Field Descriptions"), "EdBool", "BOOL", 5);
    QGroupBox* nums = fieldGroup("GrpNum", QStringLiteral("&Numeric Field Descriptions:"), "EdNum", "NUM", 5);
    QGroupBox* shorts = fieldGroup("GrpShort", QStringLiteral("&String Field Descriptions (20 Characters Max):"),
                                   "EdShort", "SHORT", 5);

    auto* screen = new QGroupBox(QStringLiteral(" Patient Center Screen Fields: "), page);
    screen->setObjectName(QStringLiteral("GrpPatientCenter"));
    BtnUserFields = new QPushButton(QStringLiteral("Select User Fields To Display..."), screen);
    BtnUserFields->setObjectName(QStringLiteral("BtnUserFields"));
    connect(BtnUserFields, &QPushButton::clicked, this, &TFrmOptions::BtnUserFieldsClick);
    auto* screenLayout = new QVBoxLayout(screen);
    screenLayout->addWidget(wrappedText(
        QStringLiteral(
            "Three User Fields can be displayed on the Patient Center screen.  Select the three fields below."),
        screen));
    screenLayout->addWidget(BtnUserFields, 0, Qt::AlignLeft);
    screenLayout->addStretch();

    auto* grid = new QGridLayout;
    grid->addWidget(strings, 0, 0);
    grid->addWidget(bools, 0, 1);
    grid->addWidget(longs, 1, 0);
    // The spans are staggered: the numeric group covers rows 1 and 2 on the right, the short group
    // rows 2 and 3 on the left, which leaves row 3 on the right for the screen group.
    grid->addWidget(nums, 1, 1, 2, 1);
    grid->addWidget(shorts, 2, 0, 2, 1);
    grid->addWidget(screen, 3, 1);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);

    auto* layout = new QVBoxLayout(page);
    layout->addWidget(wrappedText(QStringLiteral("Up to 23 different fields can be defined to store the data that you "
                                                 "desire to track for each patient account.  "),
                                  page));
    layout->addLayout(grid);
    layout->addStretch();
    return page;
}

QWidget* TFrmOptions::createNumberedPage(const QString& text, const char* boxPrefix, std::array<QLineEdit*, 20>& boxes)
{
    auto* page = new QWidget(this);
    auto* grid = new QGridLayout;
    // Two columns of ten, numbered down the first column and then the second; the boxes
    // are made in number order, so Tab follows the numbers.
    for (int i = 0; i < 20; ++i) {
        auto* box = new QLineEdit(page);
        box->setObjectName(QString::fromLatin1(boxPrefix) + QString::number(i + 1));
        box->setMaxLength(40);
        auto* label = new QLabel(QString::number(i + 1), page);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        label->setBuddy(box);
        // Grid columns go in pairs of label and box. For i = 13 the caption is 14, column is (13 /
        // 10) * 2 = 2 and the row is 13 % 10 = 3, so the box lands in row 3, column 3.
        const int column = (i / 10) * 2;
        grid->addWidget(label, i % 10, column);
        grid->addWidget(box, i % 10, column + 1);
        boxes[size_t(i)] = box;
    }
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    grid->setColumnMinimumWidth(2, 30);

    auto* layout = new QVBoxLayout(page);
    layout->addWidget(wrappedText(text, page));
    layout->addSpacing(6);
    layout->addLayout(grid);
    layout->addStretch();
    return page;
}

QWidget* TFrmOptions::createHipaaPage()
{
    auto* page = new QWidget(this);
    // None of these controls goes through configBox(): their values come from
    // ReadOptionsSettings(), not from the configuration row, so loadValues() and BtnOKClick()
    // handle each by name.
    CkBxAutoTerminate = new QCheckBox(QStringLiteral("Auto terminate after"), page);
    CkBxAutoTerminate->setObjectName(QStringLiteral("CkBxAutoTerminate"));
    EdMaxInactiveTime = new QLineEdit(page);
    EdMaxInactiveTime->setObjectName(QStringLiteral("EdMaxInactiveTime"));
    EdMaxInactiveTime->setMaxLength(3);
    fitWidth(EdMaxInactiveTime, 4);
    connect(EdMaxInactiveTime, &QLineEdit::editingFinished, this, &TFrmOptions::EdMaxInactiveTimeExit);
    auto* minutesLabel = new QLabel(QStringLiteral("minutes of inactivity."), page);
    minutesLabel->setBuddy(EdMaxInactiveTime);
    auto* terminate = new QHBoxLayout;
    terminate->addWidget(CkBxAutoTerminate);
    terminate->addWidget(EdMaxInactiveTime);
    terminate->addWidget(minutesLabel);
    terminate->addStretch();

    auto* audit = new QGroupBox(QStringLiteral("  Audit Trail  "), page);
    audit->setObjectName(QStringLiteral("GrpAuditTrail"));
    CkBxAuditTrail = new QCheckBox(QStringLiteral("Retain Audit Trail of User Processes"), audit);
    CkBxAuditTrail->setObjectName(QStringLiteral("CkBxAuditTrail"));
    CkBxWarnStatus = new QCheckBox(QStringLiteral("Warn about Audit Trail size when"), audit);
    CkBxWarnStatus->setObjectName(QStringLiteral("CkBxWarnStatus"));
    EdWarnSize = new QLineEdit(audit);
    EdWarnSize->setObjectName(QStringLiteral("EdWarnSize"));
    EdWarnSize->setMaxLength(15);
    fitWidth(EdWarnSize, 12);
    auto* sizeLabel = new QLabel(QStringLiteral("File size exceeds "), audit);
    sizeLabel->setBuddy(EdWarnSize);
    auto* size = new QHBoxLayout;
    size->addSpacing(24);
    size->addWidget(sizeLabel);
    size->addWidget(EdWarnSize);
    size->addWidget(new QLabel(QStringLiteral("Records."), audit));
    size->addStretch();
    auto* auditLayout = new QVBoxLayout(audit);
    auditLayout->addWidget(CkBxAuditTrail);
    auditLayout->addWidget(CkBxWarnStatus);
    auditLayout->addLayout(size);

    auto* layout = new QVBoxLayout(page);
    layout->addLayout(terminate);
    layout->addSpacing(8);
    layout->addWidget(audit);
    layout->addStretch();
    return page;
}

void TFrmOptions::loadValues()
{
    if (m_tablesOpen) {
        for (const auto& [field, box] : m_configBoxes)
            box->setText((*m_config)[field].asString());
        // The 'g' format with 6 digits drops trailing zeros, and QLocale writes the user's decimal
        // sign: three quarters of an inch appears as 0.75 or 0,75, and marginValue() reads either
        // back.
        QLineEdit* margins[] = {EdMarginTop, EdMarginLeft, EdMarginRight, EdMarginBottom};
        for (int i = 0; i < 4; ++i)
            margins[i]->setText(QLocale().toString((*m_config)[kMarginFields[i]].asFloat(), 'g', 6));
        for (int i = 0; i < 20; ++i) {
            // Array positions run from 0 to 19 and the field numbers from 1 to 20, so position 0
            // belongs to field 1.
            EdStatType[size_t(i)]->setText(m_statTypes[StatTypeField(i + 1)].asString());
            EdLevel[size_t(i)]->setText(m_levels[LevelField(i + 1)].asString());
        }
    }
    const OptionsSettings settings = ReadOptionsSettings(DM1() ? DM1()->AdsConnection1.dataFolder() : QString());
    CkBxAutoTerminate->setChecked(settings.AutoTerminate);
    EdMaxInactiveTime->setText(QString::number(settings.MaxInactiveTime));
    CkBxAuditTrail->setChecked(settings.AuditTrailOn);
    CkBxWarnStatus->setChecked(settings.AuditWarnStatus);
    EdWarnSize->setText(settings.AuditWarnSize);
    m_display = settings.Display;
    updateSamplePage();
}

// Reads a margin in inches. A blank box counts as 0 and is accepted. The user's locale is tried
// first and plain notation with a point second, so where the comma is the decimal sign both 0,75
// and 0.75 give 0.75. False means unreadable or negative, and *value may then hold something
// unusable, such as -1.
bool TFrmOptions::marginValue(QLineEdit* box, double* value) const
{
    const QString text = box->text().trimmed();
    if (text.isEmpty()) {
        *value = 0;
        return true;
    }
    bool ok = false;
    *value = QLocale().toDouble(text, &ok);
    if (!ok)
        *value = text.toDouble(&ok);
    return ok && *value >= 0;
}

void TFrmOptions::updateSamplePage()
{
    double m[4] = {};
    QLineEdit* boxes[] = {EdMarginTop, EdMarginLeft, EdMarginRight, EdMarginBottom};
    for (int i = 0; i < 4; ++i) {
        // An unreadable margin is drawn as 0 while typing goes on; the complaint waits for OK. The
        // reset matters because marginValue() leaves a negative number such as -1 in m[i] when it
        // returns false.
        if (!boxes[i] || !marginValue(boxes[i], &m[i]))
            m[i] = 0;
    }
    if (SamplePage)
        SamplePage->setMargins(m[0], m[1], m[2], m[3]);
}

void TFrmOptions::showEvent(QShowEvent* event)
{
    TQVRDialog::showEvent(event);
    // The reject is queued, not called: it runs once control is back in the event loop, after the
    // show event has been handled.
    if (!m_tablesOpen)
        QTimer::singleShot(0, this, &TFrmOptions::reject);
}

void TFrmOptions::EdMaxInactiveTimeExit()
{
    EdMaxInactiveTime->setText(CleanMinutesText(EdMaxInactiveTime->text()));
}

void TFrmOptions::showProblem(QWidget* page, QWidget* box)
{
    // The page comes to the front first, since a box on a hidden page could not show its focus;
    // selecting the text lets the user type over the wrong entry. A null box only switches the
    // page.
    PageControl1->setCurrentWidget(page);
    if (box) {
        box->setFocus();
        if (auto* edit = qobject_cast<QLineEdit*>(box))
            edit->selectAll();
    }
}

void TFrmOptions::BtnUserFieldsClick()
{
    QStringList entries;
    // Columns are matched to boxes by name, and one without a box keeps an empty label. A column
    // STRING2, for example, takes the present text of EdString2.
    for (const QString& column : SelectableUserFields()) {
        QString label;
        for (const auto& [field, box] : m_configBoxes) {
            if (field == column)
                label = box->text(); // as edited, though not saved yet
        }
        entries << UserFieldEntry(label, column);
    }
    TFrmUserFields dialog(entries, m_display, this);
    if (dialog.exec() == QDialog::Accepted)
        m_display = dialog.displayValues();
}

void TFrmOptions::BtnOKClick()
{
    if (!m_tablesOpen)
        return;
    // OK may be reached while the minutes box still has the focus, so its text is cleaned here
    // before MinutesFromText() reads it.
    EdMaxInactiveTimeExit();

    int statOffender = -1;
    int levelOffender = -1;
    const QStringList statNames = boxTexts(EdStatType);
    const QStringList levelNames = boxTexts(EdLevel);
    // If both lists fail, both warnings appear, yet only the status page is brought forward. The
    // offender indexes count from 0 and are used only when their check returned true, as the
    // initial -1 is no valid position.
    const bool statsBad = HasBlankInMiddle(statNames, &statOffender);
    const bool levelsBad = HasBlankInMiddle(levelNames, &levelOffender);
    if (statsBad)
        warn(kStatusTypesBlank);
    if (levelsBad)
        warn(kLevelsBlank);
    if (statsBad || levelsBad) {
        if (statsBad)
            showProblem(TabStatusTypes, EdStatType[size_t(statOffender)]);
        else
            showProblem(TabPriorityLevels, EdLevel[size_t(levelOffender)]);
        return;
    }

    // The checks, this one and the margins included, end before the first write, so a refused
    // entry leaves the tables and the settings file untouched.
    const int minutes = MinutesFromText(EdMaxInactiveTime->text());
    if (minutes < 0) {
        inform(kNegativeMinutes);
        showProblem(TabHipaa, EdMaxInactiveTime);
        return;
    }

    // Column and value pairs for the configuration row: 33 texts from the boxes, then the four
    // margins as numbers, 37 in all.
    FieldValues configValues;
    for (const auto& [field, box] : m_configBoxes)
        configValues.append({field, box->text()});
    QLineEdit* margins[] = {EdMarginTop, EdMarginLeft, EdMarginRight, EdMarginBottom};
    for (int i = 0; i < 4; ++i) {
        double value = 0;
        if (!marginValue(margins[i], &value)) {
            inform(kBadMargin);
            showProblem(TabLetters, margins[i]);
            return;
        }
        configValues.append({QString::fromLatin1(kMarginFields[i]), value});
    }

    QString failure;
    if (!PostOptionsTables(*m_config, configValues, m_statTypes, statNames, m_levels, levelNames, &failure)) {
        error(failure);
        return;
    }
    // The data module's own copies of the two lists show the saved names from now on.
    if (TDM1* dm = DM1()) {
        for (Table* shared : {dm->TblStatusType, dm->TblPLevels}) {
            if (shared->isOpen() && shared->state() == Table::State::Browse)
                shared->refresh();
        }
    }

    // Filled from scratch, not from what loadValues() read: a setting added to OptionsSettings has
    // to be assigned here too, or the writer would get its initial value in place of the stored
    // one.
    OptionsSettings settings;
    settings.AuditTrailOn = CkBxAuditTrail->isChecked();
    settings.AuditWarnStatus = CkBxWarnStatus->isChecked();
    settings.AuditWarnSize = EdWarnSize->text();
    settings.MaxInactiveTime = minutes;
    settings.AutoTerminate = CkBxAutoTerminate->isChecked();
    settings.Display = m_display;
    if (!WriteOptionsSettings(DM1()->AdsConnection1.dataFolder(), settings, &failure)) {
        // The rows are saved; OK again retries the settings file.
        error(failure);
        return;
    }
    // Applied and announced only once both saves have succeeded, so the running program does not
    // take up settings that failed to reach the file.
    ApplyHipaaSettings({settings.AuditTrailOn, settings.MaxInactiveTime, settings.AutoTerminate});
    Q_EMIT processSignals().configurationSaved();
    accept();
}

void TFrmOptions::editLetterDetail(const QString& field, const QString& statusText)
{
    if (!m_tablesOpen)
        return;
    // The editor is given the shared row itself, on which this dialog already began editing. The
    // boxes are not reloaded afterwards, so unsaved typing in them survives and is still written
    // by BtnOKClick().
    editDocument(this, {m_config, field, kHeaderFooterEditorMode, statusText});
    // The editor saved or dropped its change with the row; editing goes on from what it
    // left, so OK here does not report the editor's own save as another workstation's.
    if (m_config->state() == Table::State::Browse && !m_config->edit())
        error(m_config->lastError());
}

void TFrmOptions::cancelEdits()
{
    // The flag also guards m_config, which is dereferenced below and is set by the constructor
    // only when there is a data module.
    if (!m_tablesOpen)
        return;
    for (Table* t : {m_config, &m_statTypes, &m_levels}) {
        // Rows already posted or cancelled are skipped, which lets reject() and the destructor
        // both call this in turn.
        if (t->state() == Table::State::Edit || t->state() == Table::State::Insert)
            t->cancel();
    }
}

void TFrmOptions::reject()
{
    // QDialog sends Escape and the window's close button here as well as Cancel, so the edits are
    // dropped before exec() returns, not only when the dialog object is destroyed.
    cancelEdits();
    TQVRDialog::reject();
}
