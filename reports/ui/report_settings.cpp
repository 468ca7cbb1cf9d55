#include "reports/ui/report_settings.h"

#include "accounts/account_lookups.h"
#include "core/helpers/date_helpers.h"
#include "core/process_state.h"
#include "core/services/file_dialog_service.h"
#include "core/services/message_service.h"
#include "core/storage/table_files.h"
#include "reports/report_columns.h"
#include "reports/report_store.h"
#include "reports/ui/filter_criteria.h"
#include "reports/ui/report_viewer.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFontDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPrintDialog>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace qvr;

namespace {

// The last export file of this program run.
QString& lastExportFile()
{
    static QString file;
    return file;
}

// A small page with its margins drawn, beside the margin fields.
class MarginSample : public QWidget {
public:
    MarginSample(QDoubleSpinBox* const* margins, const QRadioButton* landscape, QWidget* parent)
        : QWidget(parent), m_margins(margins), m_landscape(landscape)
    {
        setMinimumSize(90, 110);
        setAccessibleName(QStringLiteral("Sample page"));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        const QSizeF paper = m_landscape->isChecked() ? QSizeF(11, 8.5) : QSizeF(8.5, 11);
        const double scale = std::min((width() - 4) / paper.width(), (height() - 4) / paper.height());
        const QRectF page(2, 2, paper.width() * scale, paper.height() * scale);
        p.fillRect(page, Qt::white);
        p.setPen(Qt::black);
        p.drawRect(page);
        p.setPen(QPen(Qt::gray, 1, Qt::DashLine));
        p.drawRect(page.adjusted(m_margins[0]->value() * scale, m_margins[2]->value() * scale,
                                 -m_margins[1]->value() * scale, -m_margins[3]->value() * scale));
    }

private:
    QDoubleSpinBox* const* m_margins;
    const QRadioButton* m_landscape;
};

QLabel* buddyLabel(const QString& text, QWidget* buddy, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setBuddy(buddy);
    return label;
}

QString columnText(const QString& title, int width)
{
    return QStringLiteral("%1  (%2)").arg(title).arg(width);
}

} // namespace

TFrmReportSettings::TFrmReportSettings(Connection& connection, const ReportDefinition& def, const QString& userNo,
                                       QWidget* parent)
    : TQVRDialog(parent), m_connection(connection), m_def(def), m_userNo(userNo), m_printer(QPrinter::HighResolution)
{
    setObjectName(QStringLiteral("FrmReportSettings"));
    setWindowTitle(def.name);
    setMinimumSize(760, 560);
    auto* tabs = new QTabWidget(this);
    tabs->setObjectName(QStringLiteral("PageControl1"));
    buildDisplayTab(tabs);
    buildSelectsTab(tabs);
    buildRangesTab(tabs);

    auto* buttons = new QHBoxLayout;
    const auto button = [&](const char* name, const QString& text, auto slot) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, slot);
        buttons->addWidget(b);
        return b;
    };
    button("BtnPreview", QStringLiteral("Pre&view..."), [this] { preview(); });
    button("BtnPrint", QStringLiteral("&Print..."), [this] { print(); });
    button("BtnExport", QStringLiteral("&Export..."), [this] { exportText(); });
    button("BtnPrinterSetup", QStringLiteral("Printer &Setup..."), [this] {
        m_printer.setPageOrientation(RbLandscape->isChecked() ? QPageLayout::Landscape : QPageLayout::Portrait);
        QPageSetupDialog dialog(&m_printer, this);
        if (dialog.exec() == QDialog::Accepted)
            (m_printer.pageLayout().orientation() == QPageLayout::Landscape ? RbLandscape : RbPortrait)
                ->setChecked(true);
    });
    button("BtnMemorize", QStringLiteral("&Memorize..."), [this] { memorize(); });
    buttons->addStretch();
    button("BtnClose", QStringLiteral("Close"), [this] { reject(); });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabs, 1);
    layout->addLayout(buttons);
    loadWindow();
}

TFrmReportSettings::~TFrmReportSettings() = default;

void TFrmReportSettings::buildDisplayTab(QTabWidget* tabs)
{
    auto* page = new QWidget(tabs);
    page->setObjectName(QStringLiteral("TabDisplay"));
    auto* grid = new QGridLayout(page);

    EdtSubtitle = new QLineEdit(page);
    EdtSubtitle->setObjectName(QStringLiteral("EdtSubtitle"));
    EdtSubtitle->setMaxLength(80);
    grid->addWidget(buddyLabel(QStringLiteral("Report S&ubtitle:"), EdtSubtitle, page), 0, 0);
    grid->addWidget(EdtSubtitle, 0, 1, 1, 3);

    auto* columns = new QGroupBox(QStringLiteral("Columns to Print:"), page);
    LstColumns = new QListWidget(columns);
    LstColumns->setObjectName(QStringLiteral("LstColumns"));
    LstColumns->setAccessibleName(QStringLiteral("Columns to Print"));
    connect(LstColumns, &QListWidget::itemDoubleClicked, this, [this] { setColumnWidth(); });
    auto* up = new QPushButton(QStringLiteral("Move &Up"), columns);
    up->setObjectName(QStringLiteral("BtnColumnUp"));
    auto* down = new QPushButton(QStringLiteral("Move &Down"), columns);
    down->setObjectName(QStringLiteral("BtnColumnDown"));
    auto* width = new QPushButton(QStringLiteral("&Width..."), columns);
    width->setObjectName(QStringLiteral("BtnColumnWidth"));
    for (QPushButton* b : {up, down, width})
        b->setAutoDefault(false);
    connect(up, &QPushButton::clicked, this, [this] { moveColumn(-1); });
    connect(down, &QPushButton::clicked, this, [this] { moveColumn(1); });
    connect(width, &QPushButton::clicked, this, [this] { setColumnWidth(); });
    auto* columnButtons = new QVBoxLayout;
    columnButtons->addWidget(up);
    columnButtons->addWidget(down);
    columnButtons->addWidget(width);
    columnButtons->addStretch();
    auto* columnLayout = new QHBoxLayout(columns);
    columnLayout->addWidget(LstColumns, 1);
    columnLayout->addLayout(columnButtons);
    grid->addWidget(columns, 1, 0, 4, 2);

    auto* right = new QFormLayout;
    BtnFont = new QPushButton(QStringLiteral("Example Report Font"), page);
    BtnFont->setObjectName(QStringLiteral("BtnFont"));
    BtnFont->setAutoDefault(false);
    connect(BtnFont, &QPushButton::clicked, this, [this] {
        bool ok = false;
        QFont chosen = QFontDialog::getFont(&ok, m_font, this, QStringLiteral("Report Font"));
        if (!ok)
            return;
        chosen.setPointSize(std::clamp(chosen.pointSize(), 6, 12));
        chosen.setBold(false);
        chosen.setItalic(false);
        m_font = chosen;
        BtnFont->setFont(m_font);
    });
    right->addRow(buddyLabel(QStringLiteral("Report &Font:"), BtnFont, page), BtnFont);
    SpnCopies = new QSpinBox(page);
    SpnCopies->setObjectName(QStringLiteral("SpnCopies"));
    SpnCopies->setRange(1, 99);
    right->addRow(buddyLabel(QStringLiteral("C&opies:"), SpnCopies, page), SpnCopies);
    CmbSortBy = new QComboBox(page);
    CmbSortBy->setObjectName(QStringLiteral("CmbSortBy"));
    CmbSortBy->addItems(ReportSortNames());
    right->addRow(buddyLabel(QStringLiteral("Sort &Report By:"), CmbSortBy, page), CmbSortBy);
    ChkSubtotal = new QCheckBox(QStringLiteral("Subtotal"), page);
    ChkSubtotal->setObjectName(QStringLiteral("ChkSubtotal"));
    ChkSummary = new QCheckBox(QStringLiteral("Print Summari&zed Totals Only"), page);
    ChkSummary->setObjectName(QStringLiteral("ChkSummary"));
    right->addRow(QString(), ChkSubtotal);
    right->addRow(QString(), ChkSummary);
    connect(CmbSortBy, &QComboBox::currentIndexChanged, this, [this] { updateEnabled(); });
    grid->addLayout(right, 1, 2, 1, 2);

    auto* margins = new QGroupBox(QStringLiteral("Report Margins:"), page);
    auto* marginForm = new QFormLayout;
    const char* const names[] = {"SpnLeftMargin", "SpnRightMargin", "SpnTopMargin", "SpnBottomMargin"};
    const QString labels[] = {QStringLiteral("&Left:"), QStringLiteral("Ri&ght:"), QStringLiteral("&Top:"),
                              QStringLiteral("&Bottom:")};
    for (int i = 0; i < 4; ++i) {
        SpnMargins[i] = new QDoubleSpinBox(margins);
        SpnMargins[i]->setObjectName(QString::fromLatin1(names[i]));
        SpnMargins[i]->setRange(0.1, 1.0);
        SpnMargins[i]->setSingleStep(0.1);
        SpnMargins[i]->setDecimals(1);
        marginForm->addRow(buddyLabel(labels[i], SpnMargins[i], margins), SpnMargins[i]);
    }
    auto* orientation = new QGroupBox(QStringLiteral("Page Orientation:"), page);
    RbPortrait = new QRadioButton(QStringLiteral("Portra&it"), orientation);
    RbPortrait->setObjectName(QStringLiteral("RbPortrait"));
    RbLandscape = new QRadioButton(QStringLiteral("Lan&dscape"), orientation);
    RbLandscape->setObjectName(QStringLiteral("RbLandscape"));
    auto* orientationLayout = new QVBoxLayout(orientation);
    orientationLayout->addWidget(RbPortrait);
    orientationLayout->addWidget(RbLandscape);
    auto* sample = new MarginSample(SpnMargins, RbLandscape, margins);
    for (QDoubleSpinBox* s : SpnMargins)
        connect(s, &QDoubleSpinBox::valueChanged, sample, qOverload<>(&QWidget::update));
    connect(RbLandscape, &QRadioButton::toggled, sample, qOverload<>(&QWidget::update));
    auto* marginLayout = new QHBoxLayout(margins);
    marginLayout->addLayout(marginForm);
    marginLayout->addWidget(sample);
    grid->addWidget(margins, 2, 2);
    grid->addWidget(orientation, 2, 3);

    auto* groups = new QGroupBox(QStringLiteral("Account Groups to Include:"), page);
    RbOpenGroup = new QRadioButton(QStringLiteral("Include only ") + CurrentGroupName, groups);
    RbOpenGroup->setObjectName(QStringLiteral("RbOpenGroup"));
    RbAllGroups = new QRadioButton(QStringLiteral("Include all Account Groups"), groups);
    RbAllGroups->setObjectName(QStringLiteral("RbAllGroups"));
    RbSelectedGroups = new QRadioButton(QStringLiteral("Include only selected Account Groups"), groups);
    RbSelectedGroups->setObjectName(QStringLiteral("RbSelectedGroups"));
    LstGroups = new QListWidget(groups);
    LstGroups->setObjectName(QStringLiteral("LstGroups"));
    LstGroups->setAccessibleName(QStringLiteral("Account groups"));
    LstGroups->setMinimumHeight(70);
    for (QRadioButton* r : {RbOpenGroup, RbAllGroups, RbSelectedGroups})
        connect(r, &QRadioButton::toggled, this, [this] { updateEnabled(); });
    auto* groupLayout = new QVBoxLayout(groups);
    groupLayout->addWidget(RbOpenGroup);
    groupLayout->addWidget(RbAllGroups);
    groupLayout->addWidget(RbSelectedGroups);
    groupLayout->addWidget(LstGroups);
    grid->addWidget(groups, 3, 2, 1, 2);
    ChkPrintUDT = new QCheckBox(QStringLiteral("Print User, Date && Time"), page);
    ChkPrintUDT->setObjectName(QStringLiteral("ChkPrintUDT"));
    grid->addWidget(ChkPrintUDT, 4, 2, 1, 2);
    grid->setColumnStretch(1, 1);
    tabs->addTab(page, QStringLiteral("Display"));
}

void TFrmReportSettings::buildSelectsTab(QTabWidget* tabs)
{
    auto* page = new QWidget(tabs);
    page->setObjectName(QStringLiteral("TabSelects"));
    auto* grid = new QGridLayout(page);
    const auto choice = [&](const QString& title, const QString& all, const QString& one, const char* name,
                            QWidget* list, QRadioButton** chosen) {
        auto* box = new QGroupBox(title, page);
        auto* a = new QRadioButton(all, box);
        auto* o = new QRadioButton(one, box);
        o->setObjectName(QString::fromLatin1(name));
        a->setObjectName(QString::fromLatin1(name).replace(QStringLiteral("One"), QStringLiteral("All")));
        a->setChecked(true);
        list->setParent(box);
        auto* l = new QVBoxLayout(box);
        l->addWidget(a);
        l->addWidget(o);
        l->addWidget(list);
        connect(o, &QRadioButton::toggled, this, [this] { updateEnabled(); });
        *chosen = o;
        return box;
    };
    AccountLookups lookups(m_connection);
    CmbPriority = new QComboBox;
    CmbPriority->setObjectName(QStringLiteral("CmbPriority"));
    for (int n = 1; n <= 20; ++n) {
        if (!lookups.priorityName(n).isEmpty())
            CmbPriority->addItem(lookups.priorityName(n), n);
    }
    grid->addWidget(choice(QStringLiteral("Priority Levels"), QStringLiteral("Include all priority levels"),
                           QStringLiteral("Include only selected priority level"), "RbOnePriority", CmbPriority,
                           &RbOnePriority),
                    0, 0);

    LstUsers = new QTreeWidget;
    LstUsers->setObjectName(QStringLiteral("LstUsers"));
    LstUsers->setHeaderLabels({QStringLiteral("Name"), QStringLiteral("Number")});
    LstUsers->setRootIsDecorated(false);
    {
        Table users(&m_connection);
        users.setIndexName(QStringLiteral("EMPNAME"));
        if (OpenUsers(users)) {
            for (bool ok = users.first(); ok; ok = users.next())
                new QTreeWidgetItem(LstUsers, {users["EMPNAME"].asString(), users["EMPMSNUM"].asString()});
        }
    }
    grid->addWidget(choice(QStringLiteral("User Assigned to Account:"), QStringLiteral("Include all users"),
                           QStringLiteral("Include only selected user"), "RbOneUser", LstUsers, &RbOneUser),
                    0, 1);

    auto* payers = new QGroupBox(QStringLiteral("Payers to Include:"), page);
    GrpPayers = new QButtonGroup(this);
    auto* payerLayout = new QVBoxLayout(payers);
    const char* const payerNames[] = {"RbAllPayers", "RbPrimaryPayer", "RbSecondaryPayer"};
    const QString payerTexts[] = {QStringLiteral("Include all payers"),
                                  QStringLiteral("Include only selected primary payer"),
                                  QStringLiteral("Include only selected secondary payer")};
    for (int i = 0; i < 3; ++i) {
        auto* r = new QRadioButton(payerTexts[i], payers);
        r->setObjectName(QString::fromLatin1(payerNames[i]));
        GrpPayers->addButton(r, i);
        payerLayout->addWidget(r);
        connect(r, &QRadioButton::toggled, this, [this] { updateEnabled(); });
    }
    LstPayers = new QTreeWidget(payers);
    LstPayers->setObjectName(QStringLiteral("LstPayers"));
    LstPayers->setHeaderLabels({QStringLiteral("Carrier Name"), QStringLiteral("Unique Key"),
                                QStringLiteral("User Field 1"), QStringLiteral("User Field 2"),
                                QStringLiteral("Phone")});
    LstPayers->setRootIsDecorated(false);
    {
        Table carriers(&m_connection);
        carriers.setIndexName(QStringLiteral("NAME"));
        if (OpenCarriers(carriers)) {
            for (bool ok = carriers.first(); ok; ok = carriers.next())
                new QTreeWidgetItem(LstPayers, {carriers["NAME"].asString(), carriers["CARRIER"].asString(),
                                                carriers["MISC1"].asString(), carriers["MISC2"].asString(),
                                                carriers["PHONE"].asString()});
        }
    }
    payerLayout->addWidget(LstPayers);
    grid->addWidget(payers, 1, 0, 1, 2);

    CmbDenial = new QComboBox;
    CmbDenial->setObjectName(QStringLiteral("CmbDenial"));
    {
        Table denials(&m_connection);
        denials.setIndexName(QStringLiteral("DENIALNO"));
        if (OpenDenialTypes(denials)) {
            for (bool ok = denials.first(); ok; ok = denials.next())
                CmbDenial->addItem(denials["DENIALDESC"].asString(), denials["DENIALNO"].asInteger());
        }
    }
    grid->addWidget(choice(QStringLiteral("Denial Types"), QStringLiteral("Include all denial types"),
                           QStringLiteral("Include only selected denial type"), "RbOneDenial", CmbDenial, &RbOneDenial),
                    0, 2);

    const auto checkList = [&](const QString& title, const char* name, QListWidget** list) {
        auto* box = new QGroupBox(title, page);
        *list = new QListWidget(box);
        (*list)->setObjectName(QString::fromLatin1(name));
        (*list)->setAccessibleName(title);
        auto* all = new QPushButton(QStringLiteral("Select All"), box);
        auto* none = new QPushButton(QStringLiteral("Clear All"), box);
        all->setObjectName(QString::fromLatin1(name) + QStringLiteral("All"));
        none->setObjectName(QString::fromLatin1(name) + QStringLiteral("None"));
        QListWidget* l = *list;
        const auto tickAll = [l](bool on) {
            for (int i = 0; i < l->count(); ++i)
                l->item(i)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
        };
        connect(all, &QPushButton::clicked, this, [tickAll] { tickAll(true); });
        connect(none, &QPushButton::clicked, this, [tickAll] { tickAll(false); });
        auto* buttons = new QHBoxLayout;
        buttons->addWidget(all);
        buttons->addWidget(none);
        auto* layout = new QVBoxLayout(box);
        layout->addWidget(*list);
        layout->addLayout(buttons);
        return box;
    };
    grid->addWidget(checkList(QStringLiteral("Account Status Types to Include:"), "LstStatus", &LstStatus), 1, 2, 2, 1);
    grid->addWidget(checkList(QStringLiteral("Payer Groups to Include:"), "LstPayerGroups", &LstPayerGroups), 2, 0);
    // Both lists keep each entry's own number: a gap in a list cannot move a tick.
    for (int n = 1; n <= 20; ++n) {
        if (lookups.statusName(n).isEmpty())
            continue;
        auto* item = new QListWidgetItem(lookups.statusName(n), LstStatus);
        item->setData(Qt::UserRole, n);
    }
    {
        Table payerGroups(&m_connection);
        payerGroups.setIndexName(QStringLiteral("GROUPNO"));
        if (OpenPayerGroups(payerGroups)) {
            for (bool ok = payerGroups.first(); ok; ok = payerGroups.next()) {
                const qint64 n = payerGroups["GROUPNO"].asInteger();
                if (n < 1 || n > kFlagWidth)
                    continue;
                auto* item = new QListWidgetItem(payerGroups["GROUPDESC"].asString(), LstPayerGroups);
                item->setData(Qt::UserRole, n);
            }
        }
    }
    auto* other = new QVBoxLayout;
    ChkActiveOnly = new QCheckBox(QStringLiteral("Include Active Accounts Only"), page);
    ChkActiveOnly->setObjectName(QStringLiteral("ChkActiveOnly"));
    ChkFiltered = new QCheckBox(QStringLiteral("Filter Records"), page);
    ChkFiltered->setObjectName(QStringLiteral("ChkFiltered"));
    auto* filter = new QPushButton(QStringLiteral("Filter &Criteria..."), page);
    filter->setObjectName(QStringLiteral("BtnFilter"));
    filter->setAutoDefault(false);
    connect(filter, &QPushButton::clicked, this, [this] {
        QHash<QString, QString> labels;
        Table config(&m_connection);
        if (OpenConfig(config) && config.first()) {
            for (const char* f : {"SHORT", "STRING", "LONG", "BOOL", "NUM"}) {
                for (int i = 1; i <= 5; ++i) {
                    const QString name = QString::fromLatin1(f) + QString::number(i);
                    if (config.fieldIndex(name) >= 0)
                        labels.insert(name, config[name].asString());
                }
            }
        }
        TFrmFilterCriteria dialog(m_def.criteria, labels, this);
        if (dialog.exec() == QDialog::Accepted)
            m_def.criteria = dialog.criteria();
    });
    other->addWidget(ChkActiveOnly);
    other->addWidget(ChkFiltered);
    other->addWidget(filter);
    other->addStretch();
    grid->addLayout(other, 2, 1);
    tabs->addTab(page, QStringLiteral("Selects"));
}

void TFrmReportSettings::buildRangesTab(QTabWidget* tabs)
{
    auto* page = new QWidget(tabs);
    page->setObjectName(QStringLiteral("TabRanges"));
    auto* layout = new QVBoxLayout(page);
    const auto dateRange = [&](const QString& title, const char* name, QRadioButton** range, QDateEdit** dates) {
        auto* box = new QGroupBox(title, page);
        auto* all = new QRadioButton(QStringLiteral("Include all dates"), box);
        all->setObjectName(QString::fromLatin1(name) + QStringLiteral("All"));
        all->setChecked(true);
        *range = new QRadioButton(QStringLiteral("Include date range of:"), box);
        (*range)->setObjectName(QString::fromLatin1(name) + QStringLiteral("Range"));
        auto* row = new QHBoxLayout;
        for (int i = 0; i < 2; ++i) {
            dates[i] = new QDateEdit(box);
            dates[i]->setObjectName(QString::fromLatin1(name) + (i ? QStringLiteral("To") : QStringLiteral("From")));
            dates[i]->setCalendarPopup(true);
            dates[i]->setDisplayFormat(QStringLiteral("MM/dd/yyyy"));
            dates[i]->setDate(Today());
        }
        row->addWidget(*range);
        row->addWidget(dates[0]);
        row->addWidget(buddyLabel(QStringLiteral("To:"), dates[1], box));
        row->addWidget(dates[1]);
        row->addStretch();
        auto* l = new QVBoxLayout(box);
        l->addWidget(all);
        l->addLayout(row);
        connect(*range, &QRadioButton::toggled, this, [this] { updateEnabled(); });
        layout->addWidget(box);
    };
    dateRange(QStringLiteral("Range of Follow-up Dates:"), "DateFollowUp", &RbFollowUpRange, DateFollowUp);
    dateRange(QStringLiteral("Range of Treatment Dates:"), "DateTreat", &RbTreatRange, DateTreat);
    auto* balance = new QGroupBox(QStringLiteral("Account Balance Range:"), page);
    auto* row = new QHBoxLayout(balance);
    for (int i = 0; i < 2; ++i) {
        SpnBalance[i] = new QDoubleSpinBox(balance);
        SpnBalance[i]->setObjectName(i ? QStringLiteral("SpnBalanceTo") : QStringLiteral("SpnBalanceFrom"));
        SpnBalance[i]->setRange(-999999999, 999999999);
        SpnBalance[i]->setDecimals(0);
        SpnBalance[i]->setSingleStep(1000);
        SpnBalance[i]->setAccessibleName(i ? QStringLiteral("Balance to") : QStringLiteral("Balance from"));
    }
    row->addWidget(SpnBalance[0]);
    row->addWidget(buddyLabel(QStringLiteral("To"), SpnBalance[1], balance));
    row->addWidget(SpnBalance[1]);
    row->addStretch();
    layout->addWidget(balance);
    layout->addStretch();
    tabs->addTab(page, QStringLiteral("Ranges"));
}

void TFrmReportSettings::loadWindow()
{
    EdtSubtitle->setText(m_def.subtitle);
    // Every column of the catalogue: the chosen ones first, in their order, ticked.
    Table config(&m_connection);
    const bool haveConfig = OpenConfig(config) && config.first();
    QList<std::pair<const ReportColumnDef*, int>> order;
    for (const ReportColumnChoice& c : m_def.columns) {
        if (const ReportColumnDef* d = FindReportColumn(c.field))
            order.append({d, ClampColumnWidth(c.width)});
    }
    const qsizetype chosen = order.size();
    for (const ReportColumnDef& d : ReportColumnCatalogue()) {
        bool seen = false;
        for (const auto& o : order)
            seen = seen || o.first == &d;
        if (!seen)
            order.append({&d, d.width});
    }
    LstColumns->clear();
    for (qsizetype i = 0; i < order.size(); ++i) {
        const ReportColumnDef& d = *order[i].first;
        const QString title = IsUserFieldColumn(d)
                                  ? (haveConfig ? config[d.title].asString() : QString::fromLatin1(d.name))
                                  : QString::fromLatin1(d.title);
        auto* item = new QListWidgetItem(columnText(title, order[i].second), LstColumns);
        item->setData(Qt::UserRole, QString::fromLatin1(d.name));
        item->setData(Qt::UserRole + 1, order[i].second);
        item->setData(Qt::UserRole + 2, title);
        item->setCheckState(i < chosen ? Qt::Checked : Qt::Unchecked);
    }
    m_font = QFont(m_def.fontName.isEmpty() ? QStringLiteral("Arial") : m_def.fontName);
    m_font.setPointSize(m_def.fontSize < 6 || m_def.fontSize > 20 ? 8 : m_def.fontSize);
    BtnFont->setFont(m_font);
    SpnCopies->setValue(std::clamp(m_def.copies, 1, 99));
    CmbSortBy->setCurrentText(FindReportSort(m_def.sortBy).name);
    ChkSubtotal->setChecked(m_def.subtotal);
    ChkSummary->setChecked(m_def.summary);
    const double margins[] = {m_def.leftMargin, m_def.rightMargin, m_def.topMargin, m_def.bottomMargin};
    for (int i = 0; i < 4; ++i)
        SpnMargins[i]->setValue(margins[i] < 0.1 || margins[i] > 1.0 ? 0.5 : margins[i]);
    (m_def.groupChoice == ReportDefinition::AllGroups        ? RbAllGroups
     : m_def.groupChoice == ReportDefinition::SelectedGroups ? RbSelectedGroups
                                                             : RbOpenGroup)
        ->setChecked(true);
    LstGroups->clear();
    Table groups(&m_connection);
    groups.setIndexName(QStringLiteral("ACTGRPNAME"));
    if (OpenAccountGroups(groups)) {
        for (bool ok = groups.first(); ok; ok = groups.next()) {
            auto* item = new QListWidgetItem(groups["ACTGRPNAME"].asString(), LstGroups);
            item->setCheckState(m_def.groups.contains(item->text(), Qt::CaseInsensitive) ? Qt::Checked : Qt::Unchecked);
        }
    }
    (m_def.orientation == 1 ? RbLandscape : RbPortrait)->setChecked(true);
    ChkPrintUDT->setChecked(m_def.printUserDateTime);

    // The stored choices come back, the user and payer included.
    RbOnePriority->setChecked(m_def.singlePriority);
    CmbPriority->setCurrentIndex(std::max(0, CmbPriority->findData(m_def.priority)));
    RbOneUser->setChecked(m_def.singleUser);
    const auto selectIn = [](QTreeWidget* list, int column, const QString& value) {
        QTreeWidgetItem* pick = list->topLevelItemCount() ? list->topLevelItem(0) : nullptr;
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            if (list->topLevelItem(i)->text(column) == value)
                pick = list->topLevelItem(i);
        }
        list->setCurrentItem(pick);
    };
    selectIn(LstUsers, 1, m_def.user);
    GrpPayers->button(std::clamp(m_def.payerChoice, 0, 2))->setChecked(true);
    selectIn(LstPayers, 1, m_def.payer);
    RbOneDenial->setChecked(m_def.singleDenialType);
    CmbDenial->setCurrentIndex(std::max(0, CmbDenial->findData(m_def.denialType)));
    for (int i = 0; i < LstStatus->count(); ++i)
        LstStatus->item(i)->setCheckState(
            FlagIncludes(m_def.statusFlags.isEmpty() ? QString(kFlagWidth, u'1') : m_def.statusFlags,
                         LstStatus->item(i)->data(Qt::UserRole).toLongLong())
                ? Qt::Checked
                : Qt::Unchecked);
    for (int i = 0; i < LstPayerGroups->count(); ++i)
        LstPayerGroups->item(i)->setCheckState(
            FlagIncludes(m_def.payerGroupFlags.isEmpty() ? QString(kFlagWidth, u'1') : m_def.payerGroupFlags,
                         LstPayerGroups->item(i)->data(Qt::UserRole).toLongLong())
                ? Qt::Checked
                : Qt::Unchecked);
    ChkActiveOnly->setChecked(m_def.activeOnly);
    ChkFiltered->setChecked(m_def.filtered);

    RbFollowUpRange->setChecked(m_def.followUpRange);
    if (m_def.followUpFrom.isValid())
        DateFollowUp[0]->setDate(m_def.followUpFrom);
    if (m_def.followUpTo.isValid())
        DateFollowUp[1]->setDate(m_def.followUpTo);
    RbTreatRange->setChecked(m_def.treatmentRange);
    if (m_def.treatmentFrom.isValid())
        DateTreat[0]->setDate(m_def.treatmentFrom);
    if (m_def.treatmentTo.isValid())
        DateTreat[1]->setDate(m_def.treatmentTo);
    SpnBalance[0]->setValue(double(m_def.balanceFrom.units() / Money::Scale));
    SpnBalance[1]->setValue(double(m_def.balanceTo.units() / Money::Scale));
    updateEnabled();
}

void TFrmReportSettings::updateEnabled()
{
    const ReportSort sort = FindReportSort(CmbSortBy->currentText());
    ChkSubtotal->setText(sort.subtotalCaption);
    ChkSubtotal->setEnabled(sort.hasGroups);
    ChkSummary->setEnabled(sort.hasGroups);
    LstGroups->setEnabled(RbSelectedGroups->isChecked());
    RbOpenGroup->setEnabled(!CurrentGroupName.isEmpty());
    CmbPriority->setEnabled(RbOnePriority->isChecked());
    LstUsers->setEnabled(RbOneUser->isChecked());
    LstPayers->setEnabled(GrpPayers->checkedId() > 0);
    CmbDenial->setEnabled(RbOneDenial->isChecked());
    for (QDateEdit* d : DateFollowUp)
        d->setEnabled(RbFollowUpRange->isChecked());
    for (QDateEdit* d : DateTreat)
        d->setEnabled(RbTreatRange->isChecked());
}

void TFrmReportSettings::setColumnWidth()
{
    QListWidgetItem* item = LstColumns->currentItem();
    if (!item)
        return;
    bool ok = false;
    const QString text = QInputDialog::getText(this, QStringLiteral("Column Print Width"),
                                               QStringLiteral("Column Width (10ths of an Inch):"), QLineEdit::Normal,
                                               QString::number(item->data(Qt::UserRole + 1).toInt()), &ok);
    if (!ok)
        return;
    bool number = false;
    const int typed = text.trimmed().toInt(&number);
    const int width = ClampColumnWidth(number ? typed : 10);
    item->setData(Qt::UserRole + 1, width);
    item->setText(QStringLiteral("%1  (%2)").arg(item->data(Qt::UserRole + 2).toString()).arg(width));
}

void TFrmReportSettings::moveColumn(int by)
{
    const int row = LstColumns->currentRow();
    const int to = row + by;
    if (row < 0 || to < 0 || to >= LstColumns->count())
        return;
    QListWidgetItem* item = LstColumns->takeItem(row);
    LstColumns->insertItem(to, item);
    LstColumns->setCurrentRow(to);
}

ReportDefinition TFrmReportSettings::storeWindow()
{
    ReportDefinition& d = m_def;
    d.subtitle = EdtSubtitle->text();
    d.columns.clear();
    for (int i = 0; i < LstColumns->count(); ++i) {
        const QListWidgetItem* item = LstColumns->item(i);
        if (item->checkState() == Qt::Checked)
            d.columns << ReportColumnChoice{item->data(Qt::UserRole).toString(), item->data(Qt::UserRole + 1).toInt()};
    }
    d.fontName = m_font.family().left(80);
    d.fontSize = m_font.pointSize();
    d.copies = SpnCopies->value();
    d.sortBy = CmbSortBy->currentText();
    d.subtotal = ChkSubtotal->isChecked();
    d.summary = ChkSummary->isChecked();
    d.leftMargin = SpnMargins[0]->value();
    d.rightMargin = SpnMargins[1]->value();
    d.topMargin = SpnMargins[2]->value();
    d.bottomMargin = SpnMargins[3]->value();
    d.groupChoice = RbAllGroups->isChecked()        ? ReportDefinition::AllGroups
                    : RbSelectedGroups->isChecked() ? ReportDefinition::SelectedGroups
                                                    : ReportDefinition::OpenGroup;
    if (d.groupChoice == ReportDefinition::SelectedGroups) {
        d.groups.clear();
        for (int i = 0; i < LstGroups->count(); ++i) {
            if (LstGroups->item(i)->checkState() == Qt::Checked)
                d.groups << LstGroups->item(i)->text();
        }
    }
    d.orientation = RbLandscape->isChecked() ? 1 : 0;
    d.printUserDateTime = ChkPrintUDT->isChecked();
    d.singlePriority = RbOnePriority->isChecked();
    d.priority = CmbPriority->currentData().toLongLong();
    d.singleUser = RbOneUser->isChecked();
    d.user = LstUsers->currentItem() ? LstUsers->currentItem()->text(1) : QString();
    d.payerChoice = std::max(0, GrpPayers->checkedId());
    d.payer = LstPayers->currentItem() ? LstPayers->currentItem()->text(1) : QString();
    d.singleDenialType = RbOneDenial->isChecked();
    d.denialType = CmbDenial->currentData().toLongLong();
    const auto flags = [](QListWidget* list) {
        QList<std::pair<int, bool>> listed;
        for (int i = 0; i < list->count(); ++i)
            listed.append({list->item(i)->data(Qt::UserRole).toInt(), list->item(i)->checkState() == Qt::Checked});
        return FlagsFor(listed);
    };
    d.statusFlags = flags(LstStatus);
    d.payerGroupFlags = flags(LstPayerGroups);
    d.activeOnly = ChkActiveOnly->isChecked();
    d.filtered = ChkFiltered->isChecked();
    d.followUpRange = RbFollowUpRange->isChecked();
    d.followUpFrom = DateFollowUp[0]->date();
    d.followUpTo = DateFollowUp[1]->date();
    d.treatmentRange = RbTreatRange->isChecked();
    d.treatmentFrom = DateTreat[0]->date();
    d.treatmentTo = DateTreat[1]->date();
    d.balanceFrom = Money::fromUnits(qint64(SpnBalance[0]->value()) * Money::Scale);
    d.balanceTo = Money::fromUnits(qint64(SpnBalance[1]->value()) * Money::Scale);
    WriteWorkingCopy(m_connection, m_userNo, d);
    return d;
}

bool TFrmReportSettings::readyToRun(ReportContext* ctx)
{
    bool anyStatus = false, anyGroup = false;
    for (int i = 0; i < LstStatus->count(); ++i)
        anyStatus = anyStatus || LstStatus->item(i)->checkState() == Qt::Checked;
    for (int i = 0; i < LstPayerGroups->count(); ++i)
        anyGroup = anyGroup || LstPayerGroups->item(i)->checkState() == Qt::Checked;
    if (LstStatus->count() && !anyStatus) {
        warn(QStringLiteral("At least one status type must be selected in order to print this report."));
        return false;
    }
    if (LstPayerGroups->count() && !anyGroup) {
        warn(QStringLiteral("At least one payer group must be selected in order to print this report."));
        return false;
    }
    storeWindow();
    const QString refusal = ReportRunRefusal(m_def);
    if (!refusal.isEmpty()) {
        warn(refusal);
        LstColumns->setFocus();
        return false;
    }
    ctx->connection = &m_connection;
    ctx->openGroupName = CurrentGroupName;
    ctx->openGroupNo = CurrentGroupNo;
    ctx->userNo = m_userNo;
    ctx->now = QDateTime(Today(), TimeNow());
    return true;
}

namespace {

// Pages a preview shows before the rest of a large report is written.
constexpr int kPreviewFirstPages = 3;

// The run window: a progress dialog with Cancel, fed from the run's progress calls.
struct RunWindow {
    QProgressDialog dialog;
    explicit RunWindow(QWidget* parent, const QString& what) : dialog(parent)
    {
        dialog.setObjectName(QStringLiteral("FrmReport"));
        dialog.setWindowTitle(QStringLiteral("Printing Report"));
        dialog.setLabelText(QStringLiteral("Calculating Report"));
        dialog.setCancelButtonText(QStringLiteral("&Cancel"));
        dialog.setMinimumDuration(300);
        dialog.setWindowModality(Qt::WindowModal);
        m_what = what;
    }
    std::function<bool(int, qint64, qint64)> progress()
    {
        return [this](int page, qint64 done, qint64 total) {
            dialog.setMaximum(int(std::min<qint64>(total, INT_MAX)));
            dialog.setValue(int(std::min<qint64>(done, INT_MAX)));
            dialog.setLabelText(m_what + QStringLiteral(" page %1").arg(page));
            QApplication::processEvents();
            return !dialog.wasCanceled();
        };
    }
    QString m_what;
};

bool reportOutcome(const ReportResult& r)
{
    if (r.completed)
        return true;
    if (r.canceled)
        inform(QStringLiteral("Report Canceled!"));
    else
        warn(r.error);
    return false;
}

} // namespace

bool TFrmReportSettings::preview()
{
    ReportContext ctx;
    if (!readyToRun(&ctx))
        return false;
    if (!m_temp.isValid()) {
        warn(QStringLiteral("No private temporary folder can be made for the report."));
        return false;
    }
    m_previewPath = m_temp.filePath(m_userNo + QStringLiteral("RP.pdf"));
    // The first pages are shown at once; a large report's remaining pages are written
    // while they can already be read, and take their place when done.
    const QString firstPath = m_temp.filePath(m_userNo + QStringLiteral("RP1.pdf"));
    ReportContext first = ctx;
    first.firstPages = kPreviewFirstPages;
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    ReportResult r = WriteReportPdf(first, m_def, firstPath);
    QGuiApplication::restoreOverrideCursor();
    if (!reportOutcome(r))
        return false;
    if (!r.partial) {
        m_previewPath = firstPath;
        TPreviewForm viewer(firstPath, m_def.name, m_def.copies, this);
        viewer.exec();
        return true;
    }
    TPreviewForm viewer(firstPath, m_def.name, m_def.copies, this);
    viewer.setWindowModality(Qt::ApplicationModal);
    viewer.setPreparing(QStringLiteral("Preparing the remaining pages..."));
    viewer.show();
    ctx.progress = [&viewer](int page, qint64 done, qint64 total) {
        viewer.setPreparing(
            total > 0
                ? QStringLiteral("Preparing page %1 (%2%)...").arg(page).arg(std::min<qint64>(99, done * 100 / total))
                : QStringLiteral("Preparing page %1...").arg(page));
        QApplication::processEvents();
        return viewer.isVisible(); // closing the viewer stops the rest
    };
    r = WriteReportPdf(ctx, m_def, m_previewPath);
    if (!viewer.isVisible())
        return true;
    if (!r.completed) {
        viewer.close();
        reportOutcome(r);
        return false;
    }
    viewer.replaceDocument(m_previewPath);
    viewer.setPreparing({});
    viewer.exec();
    return true;
}

QPrinter& TFrmReportSettings::preparePrinter()
{
    m_printer.setDocName(QStringLiteral("Quorvane Report"));
    m_printer.setFullPage(true);
    m_printer.setCopyCount(std::clamp(m_def.copies, 1, 99));
    m_printer.setPageOrientation(m_def.orientation == 1 ? QPageLayout::Landscape : QPageLayout::Portrait);
    return m_printer;
}

bool TFrmReportSettings::print()
{
    ReportContext ctx;
    if (!readyToRun(&ctx))
        return false;
    preparePrinter();
    QPrintDialog dialog(&m_printer, this);
    dialog.setObjectName(QStringLiteral("DlgPrint"));
    dialog.setWindowTitle(QStringLiteral("Print Report"));
    if (dialog.exec() != QDialog::Accepted)
        return false;
    RunWindow run(this, QStringLiteral("Printing Document on ") + m_printer.printerName());
    ctx.progress = run.progress();
    const ReportResult r = PaintReport(ctx, m_def, &m_printer);
    run.dialog.reset();
    return reportOutcome(r);
}

bool TFrmReportSettings::exportText()
{
    ReportContext ctx;
    if (!readyToRun(&ctx))
        return false;
    const QString start =
        lastExportFile().isEmpty() ? m_connection.resolveDataPath(QStringLiteral("ImportExport")) : lastExportFile();
    const QString file = fileDialogService().saveFile(QStringLiteral("Export Report to File"), start,
                                                      QStringLiteral("Tab Delimited Text File|*.TXT"));
    if (file.isEmpty())
        return false;
    lastExportFile() = file;
    RunWindow run(this, QStringLiteral("Generating Export File"));
    ctx.progress = run.progress();
    const ReportResult r = WriteReportText(ctx, m_def, file);
    run.dialog.reset();
    if (!reportOutcome(r))
        return false;
    inform(QDir::toNativeSeparators(file) + QStringLiteral(" created."));
    return true;
}

bool TFrmReportSettings::saveAs(bool asNew)
{
    QString name;
    if (asNew) {
        bool ok = false;
        QInputDialog dialog(this);
        dialog.setObjectName(QStringLiteral("DlgMemorizedName"));
        dialog.setWindowTitle(QStringLiteral("New Memorized Report Name"));
        dialog.setLabelText(QStringLiteral("Report Name:"));
        if (auto* edit = dialog.findChild<QLineEdit*>())
            edit->setMaxLength(100);
        ok = dialog.exec() == QDialog::Accepted;
        if (!ok)
            return false;
        name = dialog.textValue();
    }
    QString error;
    ReportDefinition saved = m_def;
    if (!SaveMemorizedReport(m_connection, &saved, asNew, name, &error)) {
        warn(error);
        return false;
    }
    // The window now edits the memorized report.
    m_def = saved;
    WriteWorkingCopy(m_connection, m_userNo, m_def);
    setWindowTitle(m_def.name);
    return true;
}

bool TFrmReportSettings::memorize()
{
    storeWindow();
    if (!m_def.isStandard() &&
        confirm(QStringLiteral("This report is already a Memorized Report.  Do you want to save these changes as a NEW "
                               "Memorized report?")) != MsgAnswer::Yes)
        return false;
    return saveAs(true);
}

bool TFrmReportSettings::closeQuestions()
{
    storeWindow();
    ReportDefinition shared;
    if (!LoadReport(m_connection, m_def.unique, &shared) || shared.sameSettings(m_def))
        return true;
    if (m_def.isStandard()) {
        if (confirm(QStringLiteral("The settings for this report have been changed.  Do you want to create a Memorized "
                                   "report from these settings?")) == MsgAnswer::Yes)
            saveAs(true);
    } else if (confirm(QStringLiteral("The settings for this report have been changed.  Do you want to save these new "
                                      "settings?")) == MsgAnswer::Yes) {
        saveAs(false);
    }
    return true;
}

void TFrmReportSettings::reject()
{
    if (!m_closed) {
        m_closed = true;
        if (!ClosingDown)
            closeQuestions();
    }
    TQVRDialog::reject();
}

void TFrmReportSettings::closeEvent(QCloseEvent* event)
{
    reject();
    event->accept();
}
