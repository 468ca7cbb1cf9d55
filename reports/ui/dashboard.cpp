#include "reports/ui/dashboard.h"

#include "admin/session_user.h"
#include "core/helpers/date_helpers.h"
#include "core/process_state.h"
#include "core/services/message_service.h"
#include "core/settings/settings.h"
#include "core/storage/table.h"
#include "core/storage/table_files.h"
#include "ui/qvr_place.h"
#include "ui/wait_cursor.h"

#include <QBarCategoryAxis>
#include <QBarSet>
#include <QButtonGroup>
#include <QChart>
#include <QChartView>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPieSeries>
#include <QPieSlice>
#include <QRadioButton>
#include <QStackedBarSeries>
#include <QTimer>
#include <QVBoxLayout>
#include <QValueAxis>

using namespace qvr;

namespace {

QChartView* makeChart(QWidget* parent, const char* name, const QString& title)
{
    auto* chart = new QChart;
    chart->setObjectName(QString::fromLatin1(name));
    chart->setTitle(title);
    chart->setAnimationOptions(QChart::NoAnimation);
    chart->legend()->setAlignment(Qt::AlignBottom);
    chart->setMargins(QMargins(2, 2, 2, 2));
    // Small print, so that a legend of six slices with their amounts fits beside its pie.
    QFont small = chart->legend()->font();
    small.setPointSizeF(std::max(6.0, small.pointSizeF() - 2));
    chart->legend()->setFont(small);
    QFont heading = chart->titleFont();
    heading.setBold(true);
    chart->setTitleFont(heading);
    auto* view = new QChartView(chart, parent);
    view->setObjectName(QString::fromLatin1(name) + QStringLiteral("View"));
    view->setRenderHint(QPainter::Antialiasing);
    view->setRubberBand(QChartView::NoRubberBand);
    return view;
}

void fillPie(QChart* chart, const QList<DashboardSlice>& slices)
{
    chart->removeAllSeries();
    auto* series = new QPieSeries;
    for (const DashboardSlice& s : slices) {
        QPieSlice* slice = series->append(s.label + QStringLiteral(" (") + DashboardFigures::moneyText(s.amount) + u')',
                                          s.amount.toDouble());
        slice->setColor(QColor::fromRgb(s.color));
        slice->setLabelVisible(false);
    }
    chart->addSeries(series);
    chart->legend()->setVisible(true);
    // One line per slice beside the pie: below it, a row of six labels with their amounts
    // would be cut to a few letters each.
    chart->legend()->setAlignment(Qt::AlignRight);
}

// A link-style label that runs `action` when clicked.
QLabel* makeLink(QWidget* parent, const char* name, const QString& text, std::function<void()> action)
{
    auto* label = new QLabel(QStringLiteral("<a href=\"#\">") + text + QStringLiteral("</a>"), parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    QObject::connect(label, &QLabel::linkActivated, parent, [action = std::move(action)] { action(); });
    return label;
}

} // namespace

TFrmDashboard::TFrmDashboard(Connection& connection, const QString& userNo, QWidget* parent)
    : QWidget(parent), m_connection(connection), m_userNo(userNo)
{
    setObjectName(QStringLiteral("FrmDashboard"));
    setWindowTitle(QStringLiteral("Denial Dashboard"));
    setMinimumSize(760, 560);
    m_place = new TQVRPlace(this);
    m_place->setObjectName(QStringLiteral("Placement1"));
    m_place->setIniFileName(UserSettings::filePath(connection.dataFolder(), SessionSettingsNo()));
    m_place->setEntry(QStringLiteral("Dashboard"));

    m_summary = new QWidget(this);
    m_summary->setObjectName(QStringLiteral("PnlSummary"));
    auto* grid = new QGridLayout(m_summary);
    grid->setContentsMargins(8, 4, 8, 4);
    grid->setVerticalSpacing(2);
    LblHeading = new QLabel(m_summary);
    LblHeading->setObjectName(QStringLiteral("LblHeading"));
    QFont bold = LblHeading->font();
    bold.setBold(true);
    LblHeading->setFont(bold);
    grid->addWidget(LblHeading, 0, 0, 1, 3);
    const auto header = [&](const QString& text, int column) {
        auto* l = new QLabel(text, m_summary);
        l->setFont(bold);
        l->setAlignment(Qt::AlignRight);
        grid->addWidget(l, 1, column);
    };
    header(QStringLiteral("    Count    "), 1);
    header(QStringLiteral("     Amount     "), 2);
    const QString rows[] = {QStringLiteral("Claim Denials"), QStringLiteral("Recovered Denials"),
                            QStringLiteral("Recovery Percent")};
    for (int r = 0; r < 3; ++r) {
        grid->addWidget(new QLabel(rows[r], m_summary), r + 2, 0);
        m_counts[r] = new QLabel(m_summary);
        m_counts[r]->setObjectName(QStringLiteral("Lbl%1").arg(r + 1));
        m_counts[r]->setAlignment(Qt::AlignRight);
        m_amounts[r] = new QLabel(m_summary);
        m_amounts[r]->setObjectName(QStringLiteral("Lbl%1").arg(r + 4));
        m_amounts[r]->setAlignment(Qt::AlignRight);
        grid->addWidget(m_counts[r], r + 2, 1);
        grid->addWidget(m_amounts[r], r + 2, 2);
    }
    grid->setColumnStretch(0, 1);

    m_refresh = makeLink(this, "LblRefresh", QStringLiteral("Refresh Calculations"), [this] { calculate(); });
    m_configure = makeLink(this, "LblConfigure", QStringLiteral("Configure Settings"), [this] { configure(); });

    m_aging = makeChart(this, "ChartAging", QStringLiteral("Total Denials Aging"));
    m_aging->chart()->legend()->setVisible(false);
    m_payerGroups = makeChart(this, "ChartPayerGroups", QStringLiteral("Denials by Payer Group"));
    m_denialTypes = makeChart(this, "ChartDenialTypes", QStringLiteral("Denials by Denial Type"));
    m_payers = makeChart(this, "ChartPayers", QStringLiteral("Denials by Insurance Carrier"));
    layoutParts();
}

TFrmDashboard::~TFrmDashboard()
{
    if (m_shown)
        m_place->SavePlacement();
}

QChart* TFrmDashboard::chart(const char* name) const
{
    for (QChartView* v : {m_aging, m_payerGroups, m_denialTypes, m_payers}) {
        if (v->chart()->objectName() == QLatin1String(name))
            return v->chart();
    }
    return nullptr;
}

void TFrmDashboard::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!m_shown) {
        m_shown = true;
        m_place->PlaceOnOpen();
        QTimer::singleShot(50, this, [this] { calculate(); });
    }
}

void TFrmDashboard::closeEvent(QCloseEvent* event)
{
    if (m_shown)
        m_place->SavePlacement();
    QWidget::closeEvent(event);
}

void TFrmDashboard::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutParts();
}

// The left half holds the summary, the aging chart and the payer-group pie; the right half
// the two links, then the denial-type pie above the payer pie.
void TFrmDashboard::layoutParts()
{
    const int w = width(), h = height();
    const int half = w / 2;
    const int agingHeight = std::max(0, h / 2 - 46);
    const int groupsHeight = std::max(0, h / 2 - 71);
    const int summaryHeight = std::max(0, h - agingHeight - groupsHeight);
    m_summary->setGeometry(0, 0, half, summaryHeight);
    m_aging->setGeometry(0, summaryHeight, half, agingHeight);
    m_payerGroups->setGeometry(0, summaryHeight + agingHeight, half, groupsHeight);
    const int pieHeight = std::max(0, (h - 60) / 2);
    const QSize refresh = m_refresh->sizeHint(), configure = m_configure->sizeHint();
    m_configure->setGeometry(w - configure.width() - 10, 8, configure.width(), configure.height());
    m_refresh->setGeometry(w - configure.width() - refresh.width() - 30, 8, refresh.width(), refresh.height());
    m_denialTypes->setGeometry(half, h - 2 * pieHeight, w - half, pieHeight);
    m_payers->setGeometry(half, h - pieHeight, w - half, pieHeight);
}

void TFrmDashboard::calculate()
{
    WaitCursor wait;
    DashboardInput in;
    in.userNo = m_userNo;
    in.openGroupName = CurrentGroupName;
    in.openGroupOrder = CurrentGroupNo;
    in.today = Today();
    DashboardFigures f;
    QString error;
    if (!CalculateDashboard(m_connection, in, &f, &error)) {
        // What could be summed is not shown half done: the last figures stay.
        qvr::error(error);
        return;
    }
    m_figures = f;
    showFigures(f);
}

void TFrmDashboard::showFigures(const DashboardFigures& f)
{
    LblHeading->setText(f.heading);
    m_counts[0]->setText(f.countText(f.denials));
    m_counts[1]->setText(f.countText(f.recoveredDenials));
    m_counts[2]->setText(f.countPercentText());
    m_amounts[0]->setText(DashboardFigures::moneyText(f.deniedAmount));
    m_amounts[1]->setText(DashboardFigures::moneyText(f.recoveredAmount));
    m_amounts[2]->setText(f.amountPercentText());

    // One bar per bucket in its own colour: each set holds its amount in its own category.
    QChart* aging = m_aging->chart();
    aging->removeAllSeries();
    for (QAbstractAxis* axis : aging->axes())
        aging->removeAxis(axis);
    auto* bars = new QStackedBarSeries;
    QStringList categories;
    for (size_t i = 0; i < f.aging.size(); ++i) {
        const QString label = QString::fromLatin1(DashboardFigures::kAgingLabels[i]);
        categories << label;
        auto* set = new QBarSet(label);
        set->setColor(QColor::fromRgb(DashboardFigures::kAgingColors[i]));
        for (size_t j = 0; j < f.aging.size(); ++j)
            *set << (i == j ? f.aging[i].toDouble() : 0.0);
        bars->append(set);
    }
    aging->addSeries(bars);
    auto* x = new QBarCategoryAxis;
    x->append(categories);
    x->setLabelsFont(aging->legend()->font());
    x->setLabelsAngle(-45);
    auto* y = new QValueAxis;
    y->setTitleText(QStringLiteral("Amount"));
    y->setLabelFormat(QStringLiteral("$%.0f"));
    y->setLabelsFont(aging->legend()->font());
    y->setRange(0, f.agingAxisMaximum());
    aging->addAxis(x, Qt::AlignBottom);
    aging->addAxis(y, Qt::AlignLeft);
    bars->attachAxis(x);
    bars->attachAxis(y);

    fillPie(m_payerGroups->chart(), f.payerGroups);
    fillPie(m_denialTypes->chart(), f.denialTypes);
    fillPie(m_payers->chart(), f.payers);
}

void TFrmDashboard::configure()
{
    TFrmDashboardCfg settings(m_connection, m_userNo, CurrentGroupName, this);
    if (settings.exec() == QDialog::Accepted)
        calculate();
}

TFrmDashboardCfg::TFrmDashboardCfg(Connection& connection, const QString& userNo, const QString& openGroupName,
                                   QWidget* parent)
    : TQVRDialog(parent), m_dataFolder(connection.dataFolder()), m_userNo(userNo)
{
    setObjectName(QStringLiteral("FrmDashboardCfg"));
    setWindowTitle(QStringLiteral("Dashboard Settings"));
    auto* layout = new QVBoxLayout(this);
    m_choice = new QButtonGroup(this);
    const QString texts[] = {QStringLiteral("Include Only ") + openGroupName + QStringLiteral(" in Calculations"),
                             QStringLiteral("Include All Account Groups in Calculations"),
                             QStringLiteral("Include these Selected Account Groups in Calculations")};
    for (int i = 0; i < 3; ++i) {
        auto* radio = new QRadioButton(texts[i], this);
        radio->setObjectName(QStringLiteral("RbInclude%1").arg(i + 1));
        m_choice->addButton(radio, i + 1);
        layout->addWidget(radio);
    }
    m_groups = new QListWidget(this);
    m_groups->setObjectName(QStringLiteral("LstGroups"));
    layout->addWidget(m_groups);
    layout->addWidget(okCancelButtons(this, [this] { save(); }));

    Table groups(&connection);
    groups.setIndexName(QStringLiteral("ACTGRPORD"));
    if (OpenAccountGroups(groups)) {
        const int name = groups.fieldIndex("ACTGRPNAME");
        for (bool ok = groups.first(); ok && !groups.eof(); ok = groups.next()) {
            auto* item = new QListWidgetItem(groups.value(name).toString(), m_groups);
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
            item->setCheckState(Qt::Unchecked);
        }
    }
    bool exists = false;
    const DashboardSettings s = ReadDashboardSettings(m_dataFolder, m_userNo, &exists);
    m_choice->button(s.includeType)->setChecked(true);
    if (exists) {
        for (int i = 0; i < m_groups->count(); ++i) {
            if (s.groups.contains(m_groups->item(i)->text()))
                m_groups->item(i)->setCheckState(Qt::Checked);
        }
    }
    const auto enableList = [this] { m_groups->setEnabled(m_choice->checkedId() == 3); };
    connect(m_choice, &QButtonGroup::idClicked, this, enableList);
    enableList();
}

void TFrmDashboardCfg::save()
{
    DashboardSettings s;
    s.includeType = m_choice->checkedId();
    for (int i = 0; i < m_groups->count(); ++i) {
        if (m_groups->item(i)->checkState() == Qt::Checked)
            s.groups << m_groups->item(i)->text();
    }
    QString error;
    if (!WriteDashboardSettings(m_dataFolder, m_userNo, s, &error)) {
        qvr::error(QStringLiteral("The dashboard settings could not be saved: ") + error);
        return;
    }
    accept();
}
