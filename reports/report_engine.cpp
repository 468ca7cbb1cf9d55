#include "reports/report_engine.h"

#include "accounts/account_lookups.h"
#include "core/helpers/date_helpers.h"
#include "core/storage/read_query.h"
#include "core/storage/table_files.h"
#include "reports/page_engine.h"
#include "reports/report_columns.h"

#include <QBuffer>
#include <QDir>
#include <QLocale>
#include <QPdfWriter>
#include <QSaveFile>

#include <array>

namespace qvr {

QString ReportMoneyText(Money value)
{
    const qint64 units = value.units();
    const bool negative = units < 0;
    const qint64 absUnits = negative ? -units : units;
    const qint64 cents = (absUnits + 50) / 100; // half away from zero
    QString whole = QString::number(cents / 100);
    for (qsizetype i = whole.size() - 3; i > 0; i -= 3)
        whole.insert(i, u',');
    return (negative && cents > 0 ? QStringLiteral("-$") : QStringLiteral("$")) + whole + u'.' +
           QStringLiteral("%1").arg(cents % 100, 2, 10, QLatin1Char('0'));
}

QString ReportPercentText(Money recovered, Money charges)
{
    if (charges.isZero())
        return QStringLiteral("0.00%");
    // Rounded to four decimals of a percent first, then shown with two, in whole numbers.
    const __int128 num = __int128(recovered.units()) * 100 * 10000;
    const __int128 den = charges.units();
    __int128 q = num / den;
    const __int128 r = num % den;
    if ((r < 0 ? -r : r) * 2 >= (den < 0 ? -den : den))
        q += ((num < 0) != (den < 0)) ? -1 : 1;
    const bool negative = q < 0;
    qint64 hundredths = qint64(((negative ? -q : q) + 50) / 100);
    const QString text = QStringLiteral("%1.%2%").arg(hundredths / 100).arg(hundredths % 100, 2, 10, QLatin1Char('0'));
    return negative && hundredths > 0 ? u'-' + text : text;
}

QString ReportRunRefusal(const ReportDefinition& def)
{
    if (!def.statusFlags.isEmpty() && !def.statusFlags.contains(u'1'))
        return QStringLiteral("At least one status type must be selected in order to print this report.");
    if (!def.payerGroupFlags.isEmpty() && !def.payerGroupFlags.contains(u'1'))
        return QStringLiteral("At least one payer group must be selected in order to print this report.");
    QList<ReportColumnChoice> known;
    for (const ReportColumnChoice& c : def.columns) {
        if (FindReportColumn(c.field))
            known << c;
    }
    if (known.isEmpty())
        return QStringLiteral("No column is selected to be printed.  Please add a column to the list before printing.");
    const ReportSort sort = FindReportSort(def.sortBy);
    bool sortShown = false;
    for (const ReportColumnChoice& c : known)
        sortShown = sortShown || c.field.compare(sort.column, Qt::CaseInsensitive) == 0;
    if (!sortShown)
        return QStringLiteral("This report will be sorted by %1, but this column is not selected in the list of "
                              "columns to be printed.  Please add this column to the list before printing.")
            .arg(sort.name);
    return {};
}

bool FindReportDefinition(Connection& connection, const QString& name, ReportDefinition* def, QString* error)
{
    Table reports(&connection);
    reports.setIndexName(QStringLiteral("RP_NAME"));
    if (!OpenReports(reports)) {
        *error = QStringLiteral("The report definitions (Reports.adt) cannot be opened.");
        return false;
    }
    if (!reports.findKey({name})) {
        *error = QStringLiteral("There is no report named \"%1\".").arg(name);
        return false;
    }
    *def = ReadReportDefinition(reports);
    return true;
}

namespace {

constexpr const char* kInvalid = "[Invalid or not set]";

// The amounts a report totals: the five money columns and the five user numbers.
constexpr int kSums = 10;
const char* const kSumColumns[kSums] = {"TOTALCHGS", "TOTALADJ", "TOTALPATIENT", "TOTALPAID", "MISCNUM1",
                                        "CalcDbl1",  "CalcDbl2", "CalcDbl3",     "CalcDbl4",  "CalcDbl5"};
using Sums = std::array<Money, kSums>;

// One run: the selection as a query, then the lines on pages.
class ReportRun {
public:
    ReportRun(const ReportContext& ctx, const ReportDefinition& def)
        : m_ctx(ctx), m_def(def), m_lookups(*ctx.connection)
    {
    }

    ReportResult run(PageEngine& pages);

private:
    bool prepareQuery(ReadQuery& q, QString* error);
    bool groupFilter(Filter* out, QString* error);
    int column(ReadQuery& q, const QString& source);
    QString cellText(size_t printed, const ReadQuery& q) const;
    QString valueText(const ReportColumnDef& c, const QVariant& v) const;
    QString groupText(const ReadQuery& q) const;
    void rowSums(const ReadQuery& q, Sums* sums) const;
    QStringList amountCells(const Sums& sums) const;
    void subtotalLine(PageEngine& pages);
    bool summaryLines(ReadQuery& q, PageEngine& pages, ReportResult* result);

    const ReportContext& m_ctx;
    const ReportDefinition& m_def;
    AccountLookups m_lookups;
    std::vector<const ReportColumnDef*> m_columns;
    QHash<QString, int> m_queryColumns;
    std::vector<int> m_cellSource; // query column of each printed column, -1 for computed ones
    int m_sumSource[kSums] = {};
    int m_groupSource = -1;
    int m_discharge = -1, m_recovered = -1, m_placed = -1;
    ReportSort m_sort;
    bool m_groups = false;  // subtotals or summary lines are printed
    bool m_summary = false; // summary lines only (an order without groups has none)
    int m_groupColumn = 0; // the printed column that shows the group value in summary lines
    QString m_groupValue;
    bool m_inGroup = false;
    Sums m_subtotals{};
    Sums m_totals{};
};

int ReportRun::column(ReadQuery& q, const QString& source)
{
    if (auto it = m_queryColumns.constFind(source); it != m_queryColumns.cend())
        return *it;
    const int c = q.addColumn(source);
    m_queryColumns.insert(source, c);
    return c;
}

bool ReportRun::groupFilter(Filter* out, QString* error)
{
    switch (m_def.groupChoice) {
    case ReportDefinition::AllGroups:
        *out = Filter();
        return true;
    case ReportDefinition::SelectedGroups: {
        Table groups(m_ctx.connection);
        groups.setIndexName(QStringLiteral("ACTGRPNAME"));
        if (!OpenAccountGroups(groups)) {
            *error = QStringLiteral("The account groups cannot be opened.");
            return false;
        }
        QVariantList numbers;
        for (const QString& name : m_def.groups) {
            if (groups.findKey({name}))
                numbers << groups["ACTGRPORD"].asFloat();
        }
        *out = Filter::in(QStringLiteral("ACTGRPORD"), numbers);
        return true;
    }
    default:
        if (m_ctx.openGroupName.isEmpty()) {
            *error = QStringLiteral("The report \"%1\" covers the open account group, and no account group is open.")
                         .arg(m_def.name);
            return false;
        }
        *out = Filter::equal(QStringLiteral("ACTGRPORD"), m_ctx.openGroupNo);
        return true;
    }
}

bool ReportRun::prepareQuery(ReadQuery& q, QString* error)
{
    // Joins every run makes the same way, so the column catalogue can name them.
    Table payers(m_ctx.connection), payerGroups(m_ctx.connection), fields(m_ctx.connection);
    if (!OpenCarriers(payers) || !OpenPayerGroups(payerGroups) ||
        !OpenTableFile(fields, QStringLiteral("Fields"), QStringLiteral("Fields"), QStringLiteral("adt, adi"))) {
        *error = QStringLiteral("The payer and user-field tables cannot be opened.");
        return false;
    }
    q.join(payers, {{QStringLiteral("CARRIER"), QStringLiteral("POLICY1CAR")}});
    q.join(payers, {{QStringLiteral("CARRIER"), QStringLiteral("POLICY2CAR")}});
    q.join(payerGroups, {{QStringLiteral("GROUPNO"), QStringLiteral("j1.GROUPID")}});
    q.join(payerGroups, {{QStringLiteral("GROUPNO"), QStringLiteral("j2.GROUPID")}});
    q.join(fields, {{QStringLiteral("ACTGRPORD"), QStringLiteral("ACTGRPORD")},
                    {QStringLiteral("ACTNUMBER"), QStringLiteral("ACTNUMBER")}});

    QList<Filter> parts;
    Filter groups;
    if (!groupFilter(&groups, error))
        return false;
    parts << groups;
    if (m_def.filtered && !m_def.criteria.isEmpty()) {
        Filter criteria;
        if (!CriteriaFilter(m_def.criteria, &criteria, error))
            return false;
        parts << criteria;
    }
    using Op = Filter::Op;
    const QString charges = QStringLiteral("TOTALCHGS");
    // An upper bound of 0 or less means no upper bound.
    parts << Filter::where(charges, Op::GreaterOrEqual, QVariant::fromValue(m_def.balanceFrom));
    if (m_def.balanceTo.units() > 0)
        parts << Filter::where(charges, Op::LessOrEqual, QVariant::fromValue(m_def.balanceTo));
    if (FlagsRestrict(m_def.statusFlags)) {
        QVariantList numbers;
        for (qint64 n : FlaggedNumbers(m_def.statusFlags))
            numbers << n;
        parts << Filter::in(QStringLiteral("STATTYPE"), numbers);
    }
    if (FlagsRestrict(m_def.payerGroupFlags)) {
        QVariantList numbers;
        for (qint64 n : FlaggedNumbers(m_def.payerGroupFlags))
            numbers << n;
        parts << Filter::in(QStringLiteral("j1.GROUPID"), numbers);
    }
    if (m_def.singleUser)
        parts << Filter::equal(QStringLiteral("USER"), m_def.user);
    if (m_def.singlePriority)
        parts << Filter::equal(QStringLiteral("PRIORITY"), m_def.priority);
    if (m_def.singleDenialType)
        parts << Filter::equal(QStringLiteral("DENIALTYPE"), m_def.denialType);
    if (m_def.payerChoice == ReportDefinition::PrimaryPayer)
        parts << Filter::equal(QStringLiteral("POLICY1CAR"), m_def.payer);
    else if (m_def.payerChoice == ReportDefinition::SecondaryPayer)
        parts << Filter::equal(QStringLiteral("POLICY2CAR"), m_def.payer);
    // An account without the date is never left out by a date range.
    const auto dateRange = [&](const char* field, const QDate& from, const QDate& to) {
        const QString f = QString::fromLatin1(field);
        QList<Filter> within;
        if (from.isValid())
            within << Filter::where(f, Op::GreaterOrEqual, from);
        if (to.isValid())
            within << Filter::where(f, Op::LessOrEqual, to);
        if (!within.isEmpty())
            parts << (Filter::where(f, Op::IsEmpty) || Filter::allOf(within));
    };
    if (m_def.followUpRange)
        dateRange("FUDATE", m_def.followUpFrom, m_def.followUpTo);
    if (m_def.treatmentRange)
        dateRange("DISCGDATE", m_def.treatmentFrom, m_def.treatmentTo);
    if (m_def.activeOnly)
        parts << Filter::equal(QStringLiteral("ACTIVE"), true);
    if (m_sort.name == u"Primary Payer Group")
        parts << Filter::where(QStringLiteral("j3.GROUPNO"), Op::NotEmpty);
    q.setFilter(Filter::allOf(parts));
    q.setOrder(m_sort.order);

    for (const ReportColumnDef* c : m_columns)
        m_cellSource.push_back(*c->source ? column(q, QString::fromLatin1(c->source)) : -1);
    for (int i = 0; i < kSums; ++i) {
        const ReportColumnDef* c = FindReportColumn(QString::fromLatin1(kSumColumns[i]));
        // User numbers are read only when printed: they need the user-field join.
        bool shown = i < 5;
        for (const ReportColumnDef* p : m_columns)
            shown = shown || p == c;
        m_sumSource[i] = shown ? column(q, QString::fromLatin1(c->source)) : -1;
    }
    const ReportColumnDef* groupColumn = FindReportColumn(m_sort.column);
    m_groupSource = column(q, QString::fromLatin1(groupColumn->source));
    m_discharge = column(q, QStringLiteral("DISCGDATE"));
    m_recovered = column(q, QStringLiteral("MISCDATE"));
    m_placed = column(q, QStringLiteral("PLACEDATE"));
    if (!q.error().isEmpty()) {
        *error = q.error();
        return false;
    }
    return true;
}

QString ReportRun::valueText(const ReportColumnDef& c, const QVariant& v) const
{
    const QByteArrayView name(c.name);
    const auto named = [](const QString& text) { return text.isEmpty() ? QString::fromLatin1(kInvalid) : text; };
    if (name == "CalcStatusType") {
        const qint64 n = v.toLongLong();
        return n >= 1 && n <= 20 ? m_lookups.statusName(n) : QString::fromLatin1(kInvalid);
    }
    if (name == "CalcPLevel") {
        const qint64 n = v.toLongLong();
        return n >= 1 && n <= 20 ? m_lookups.priorityName(n) : QString::fromLatin1(kInvalid);
    }
    if (name == "CalcDenialtype")
        return named(m_lookups.denialDescription(v.toLongLong()));
    if (name == "CalcCLP02Status")
        return named(m_lookups.claimStatusText(v.toString()));
    if (name == "CalcPayerGroup1Desc" || name == "CalcPayerGroup2Desc")
        return v.isNull() ? QString::fromLatin1(kInvalid) : v.toString();
    switch (c.kind) {
    case ColumnKind::Date: {
        const QDate d = v.toDate();
        return d.isValid() ? DisplayDate(d) : QString();
    }
    case ColumnKind::Logical:
        return v.isNull() ? QString() : v.toBool() ? QStringLiteral("Yes") : QStringLiteral("No");
    case ColumnKind::Money:
        return ReportMoneyText(v.value<Money>());
    case ColumnKind::Number:
        return v.isNull() ? QString() : QLocale::c().toString(v.toDouble(), 'f', 2);
    default:
        return v.toString().left(255);
    }
}

QString ReportRun::cellText(size_t printed, const ReadQuery& q) const
{
    const ReportColumnDef& c = *m_columns[printed];
    const QByteArrayView name(c.name);
    const auto days = [&](int from) {
        const QDate start = q.value(from).toDate();
        if (!start.isValid())
            return QStringLiteral("0");
        const QDate recovered = q.value(m_recovered).toDate();
        return QString::number(start.daysTo(recovered.isValid() ? recovered : m_ctx.now.date()));
    };
    if (name == "CalcRecoveredPct")
        return ReportPercentText(q.value(m_sumSource[4]).value<Money>(), q.value(m_sumSource[0]).value<Money>());
    if (name == "CalcARDays")
        return days(m_discharge);
    if (name == "CalcAppealDays")
        return days(m_placed);
    return valueText(c, q.value(m_cellSource[printed]));
}

QString ReportRun::groupText(const ReadQuery& q) const
{
    return valueText(*FindReportColumn(m_sort.column), q.value(m_groupSource));
}

void ReportRun::rowSums(const ReadQuery& q, Sums* sums) const
{
    for (int i = 0; i < kSums; ++i) {
        if (m_sumSource[i] < 0)
            continue;
        const QVariant& v = q.value(m_sumSource[i]);
        // User numbers are floating point in their table; each is taken to the cent's
        // hundredth once, so the sums themselves stay exact.
        (*sums)[size_t(i)] += i < 5 ? v.value<Money>() : Money::fromDouble(v.toDouble());
    }
}

QStringList ReportRun::amountCells(const Sums& sums) const
{
    QStringList cells;
    for (const ReportColumnDef* c : m_columns) {
        QString text;
        for (int i = 0; i < kSums; ++i) {
            if (QByteArrayView(c->name) == kSumColumns[i])
                text = ReportMoneyText(sums[size_t(i)]);
        }
        if (QByteArrayView(c->name) == "CalcRecoveredPct")
            text = ReportPercentText(sums[4], sums[0]);
        cells << text;
    }
    return cells;
}

void ReportRun::subtotalLine(PageEngine& pages)
{
    if (pages.linesLeft() <= 4)
        pages.newPage();
    pages.blankLines(1);
    QStringList cells = amountCells(m_subtotals);
    // An empty sort value is a group of its own and says so.
    const QString value = m_groupValue.isEmpty() ? QStringLiteral("[Not set]") : m_groupValue;
    if (m_summary)
        cells[m_groupColumn] = value;
    else
        cells[0] = QStringLiteral("SubTotal: ") + value;
    pages.line(cells, !m_summary);
    m_subtotals = Sums{};
    if (!m_summary)
        pages.blankLines(3);
}

bool ReportRun::summaryLines(ReadQuery& q, PageEngine& pages, ReportResult* result)
{
    const ReportColumnDef& groupColumn = *FindReportColumn(m_sort.column);
    QStringList keys = m_sort.order;
    keys << QString::fromLatin1(groupColumn.source);
    QStringList sums;
    std::vector<size_t> slots; // the Sums slot of each grouped sum
    for (int i = 0; i < kSums; ++i) {
        if (m_sumSource[i] >= 0) {
            sums << QString::fromLatin1(FindReportColumn(QString::fromLatin1(kSumColumns[i]))->source);
            slots.push_back(size_t(i));
        }
    }
    std::vector<ReadQuery::Group> groups;
    if (!q.aggregate(keys, sums, &groups)) {
        result->error = q.error();
        return false;
    }
    // The groups come in report order; neighbours that print the same value are one line,
    // as they are when every account is read.
    for (const ReadQuery::Group& g : groups) {
        const QString value = valueText(groupColumn, g.keys.constLast());
        if (m_inGroup && value != m_groupValue)
            subtotalLine(pages);
        m_groupValue = value;
        m_inGroup = true;
        for (size_t k = 0; k < slots.size(); ++k) {
            const QVariant& v = g.sums[qsizetype(k)];
            const Money sum = slots[k] < 5 ? v.value<Money>() : Money::fromDouble(v.toDouble());
            m_subtotals[slots[k]] += sum;
            m_totals[slots[k]] += sum;
        }
        result->accounts += g.count;
        if (pages.full())
            break;
    }
    return true;
}

ReportResult ReportRun::run(PageEngine& pages)
{
    ReportResult result;
    result.error = ReportRunRefusal(m_def);
    if (!result.error.isEmpty())
        return result;
    m_sort = FindReportSort(m_def.sortBy);
    m_groups = m_sort.hasGroups && (m_def.subtotal || m_def.summary);
    m_summary = m_sort.hasGroups && m_def.summary;
    for (const ReportColumnChoice& choice : m_def.columns) {
        if (const ReportColumnDef* c = FindReportColumn(choice.field))
            m_columns.push_back(c);
    }

    Table accounts(m_ctx.connection);
    if (!OpenTableFile(accounts, QStringLiteral("Accounts"), QStringLiteral("Accounts"),
                       QStringLiteral("adt, adi, adm"))) {
        result.error = QStringLiteral("The accounts (Accounts.ADT) cannot be opened.");
        return result;
    }
    ReadQuery q(accounts);
    if (!prepareQuery(q, &result.error))
        return result;

    // Page layout: the chosen columns from the left margin, 0.05 inch apart.
    PageSetup setup;
    setup.fontName = m_def.fontName.left(40).trimmed().isEmpty() ? QStringLiteral("Arial") : m_def.fontName.left(40);
    setup.fontSize = m_def.fontSize < 6 || m_def.fontSize > 20 ? 8 : m_def.fontSize;
    const auto margin = [](double m) { return m < 0.1 || m > 1.0 ? 0.5 : m; };
    setup.margins = QMarginsF(margin(m_def.leftMargin), margin(m_def.topMargin), margin(m_def.rightMargin),
                              margin(m_def.bottomMargin));
    setup.landscape = m_def.orientation == 1;
    setup.groupLine = m_def.groupChoice == ReportDefinition::AllGroups ? QStringLiteral("All Account Groups")
                      : m_def.groupChoice == ReportDefinition::SelectedGroups
                          ? QStringLiteral("Selected Account Groups")
                          : m_ctx.openGroupName;
    setup.title = m_def.name.left(40);
    setup.subtitle = m_def.subtitle;
    Table config(m_ctx.connection);
    const bool haveConfig = OpenConfig(config) && config.first();
    double x = setup.margins.left();
    for (size_t i = 0; i < m_columns.size(); ++i) {
        const ReportColumnDef* c = m_columns[i];
        QString title = QString::fromLatin1(c->title);
        if (IsUserFieldColumn(*c))
            title = haveConfig ? config[c->title].asString() : QString();
        setup.columnTitles << title;
        int width = 10;
        for (const ReportColumnChoice& choice : m_def.columns) {
            if (choice.field.compare(QLatin1StringView(c->name), Qt::CaseInsensitive) == 0)
                width = ClampColumnWidth(choice.width);
        }
        PageColumn pc;
        pc.left = x;
        pc.width = width / 10.0;
        pc.align = c->kind == ColumnKind::Money || c->kind == ColumnKind::Number || c->kind == ColumnKind::Percent ||
                           c->kind == ColumnKind::Days
                       ? Qt::AlignRight
                   : c->kind == ColumnKind::Logical ? Qt::AlignHCenter
                                                    : Qt::AlignLeft;
        setup.columns.push_back(pc);
        x += pc.width + 0.05;
        if (m_sort.column == QLatin1StringView(c->name))
            m_groupColumn = int(i);
    }
    if (m_def.printUserDateTime) {
        const QLocale locale;
        setup.footerLeft = QStringLiteral("User: %1   Date: %2    Time: %3")
                               .arg(m_ctx.userNo, locale.toString(m_ctx.now.date(), QLocale::ShortFormat),
                                    locale.toString(m_ctx.now.time(), QLocale::LongFormat));
    }

    // Summary lines need only the groups' sums, which the storage adds up by itself.
    if (!m_summary && !q.run()) {
        result.error = q.error();
        return result;
    }
    if (!pages.begin(setup)) {
        result.error = pages.error();
        return result;
    }
    pages.setPageLimit(m_ctx.firstPages);
    if (m_summary && !summaryLines(q, pages, &result)) {
        pages.end();
        return result;
    }
    // Counting a selection read along an index costs a pass of its own: only done for a
    // progress display, and only once the first page is on its way.
    qint64 total = -2;
    qint64 done = 0;
    bool canceled = false;
    while (!m_summary && q.next()) {
        if ((++done & 255) == 0 && m_ctx.progress) {
            if (total == -2)
                total = q.size();
            if (!m_ctx.progress(pages.pageCount(), done, total)) {
                canceled = true;
                break;
            }
        }
        if (m_groups) {
            const QString value = groupText(q);
            if (m_inGroup && value != m_groupValue)
                subtotalLine(pages);
            m_groupValue = value;
            m_inGroup = true;
        }
        Sums row{};
        rowSums(q, &row);
        for (int i = 0; i < kSums; ++i) {
            m_subtotals[size_t(i)] += row[size_t(i)];
            m_totals[size_t(i)] += row[size_t(i)];
        }
        if (!m_summary) {
            QStringList cells;
            for (size_t i = 0; i < m_columns.size(); ++i)
                cells << cellText(i, q);
            pages.line(cells, false);
            if (pages.linesLeft() <= 2)
                pages.newPage();
        }
        if (pages.full())
            break;
    }
    if (!m_summary)
        result.accounts = done;
    if (pages.full()) {
        result.partial = true;
        result.completed = pages.end();
        result.error = pages.error();
        result.pages = pages.pageCount();
        return result;
    }
    if (canceled) {
        pages.end();
        result.canceled = true;
        result.error = QStringLiteral("The report was canceled.");
        return result;
    }
    if (!m_summary && !q.error().isEmpty()) {
        pages.end();
        result.error =
            QStringLiteral("The report stopped after %1 accounts and is not complete: %2").arg(done).arg(q.error());
        return result;
    }
    if (m_groups && m_inGroup)
        subtotalLine(pages);
    if (pages.linesLeft() <= 2)
        pages.newPage();
    pages.blankLines(2);
    QStringList cells = amountCells(m_totals);
    if (!cells.isEmpty())
        cells[0] = QStringLiteral("Report Totals");
    pages.line(cells, true);
    if (!pages.end()) {
        result.error = pages.error();
        return result;
    }
    result.partial = pages.full();
    result.pages = pages.pageCount();
    result.completed = true;
    return result;
}

// A file written whole or not at all.
template <typename Write> ReportResult WriteWhole(const QString& path, Write write)
{
    ReportResult result;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        result.error =
            QStringLiteral("%1 cannot be written: %2").arg(QDir::toNativeSeparators(path), file.errorString());
        return result;
    }
    result = write(file);
    if (!result.completed) {
        file.cancelWriting();
        return result;
    }
    if (!file.commit()) {
        result.completed = false;
        result.error =
            QStringLiteral("%1 cannot be written: %2").arg(QDir::toNativeSeparators(path), file.errorString());
    }
    return result;
}

} // namespace

ReportResult WriteReportPdf(const ReportContext& ctx, const ReportDefinition& def, const QString& path)
{
    return WriteWhole(path, [&](QIODevice& file) {
        QPdfWriter writer(&file);
        writer.setTitle(def.name);
        writer.setCreator(QStringLiteral("Quorvane"));
        writer.setResolution(600);
        PageEngine pages(&writer, true, nullptr);
        ReportRun run(ctx, def);
        return run.run(pages);
    });
}

ReportResult WriteReportText(const ReportContext& ctx, const ReportDefinition& def, const QString& path)
{
    return WriteWhole(path, [&](QIODevice& file) {
        // The pages are measured as a PDF would be, so the export breaks where print does.
        QBuffer discard;
        discard.open(QIODevice::WriteOnly);
        QPdfWriter measure(&discard);
        measure.setResolution(600);
        PageEngine pages(&measure, false, &file);
        ReportRun run(ctx, def);
        return run.run(pages);
    });
}

ReportResult PaintReport(const ReportContext& ctx, const ReportDefinition& def, QPagedPaintDevice* device)
{
    PageEngine pages(device, true, nullptr);
    ReportRun run(ctx, def);
    return run.run(pages);
}

} // namespace qvr
