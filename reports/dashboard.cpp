#include "reports/dashboard.h"

#include "core/settings/ini_file.h"
#include "core/storage/connection.h"
#include "core/storage/read_query.h"
#include "core/storage/table.h"
#include "core/storage/table_files.h"
#include "reports/report_engine.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <algorithm>

namespace qvr {

namespace {

const QString kSettingsSection = QStringLiteral("Dashboard");
const QString kIncludeType = QStringLiteral("INCLUDETYPE");
const QString kMemoSection = QStringLiteral("INCLUDEMEMO");

constexpr std::array<QRgb, 5> kPayerGroupColors{0x9F9FFF, 0x00A3A8, 0x11619E, 0x9BCAA4, 0x82E5BF};
constexpr QRgb kPayerGroupOthers = 0x82E5BF;
constexpr std::array<QRgb, 5> kDenialTypeColors{0x82E5BF, 0x3A80D3, 0x00A3A8, 0x11619E, 0x9BCAA4};
constexpr QRgb kDenialTypeOthers = 0x9F9FFF;
constexpr std::array<QRgb, 5> kPayerColors{0x00A3A8, 0xFF9600, 0x3A80D3, 0xC6C8F8, 0x82E5BF};
constexpr QRgb kPayerOthers = 0xFF9600;

QString othersLabel()
{
    return QStringLiteral("Others");
}

// The names of a small numbered list (payer groups, denial types); the first row of a
// number wins, as a key lookup finds it.
bool readNames(Connection& connection, bool (*opener)(Table&), const char* numberField, const char* nameField,
               QHash<qint64, QString>* out, QString* error)
{
    Table t(&connection);
    if (!opener(t)) {
        *error = t.lastError();
        return false;
    }
    const int number = t.fieldIndex(numberField), name = t.fieldIndex(nameField);
    for (bool ok = t.first(); ok && !t.eof(); ok = t.next()) {
        const qint64 n = t.value(number).toLongLong();
        if (!out->contains(n))
            out->insert(n, t.value(name).toString());
    }
    return true;
}

} // namespace

const std::array<const char*, 7> DashboardFigures::kAgingLabels{"1-30",    "31-60",   "61-90", "91-120",
                                                                "121-150", "151-180", "180+"};
const std::array<QRgb, 7> DashboardFigures::kAgingColors{0xFF9600, 0x3A80D3, 0x9BCAA4, 0x9F9FFF,
                                                         0xE6AF82, 0x82E5BF, 0xC6C8F8};

QString DashboardSettingsPath(const QString& dataFolder, const QString& userNo)
{
    return Connection::resolveCaseless(dataFolder, QStringLiteral("Users/") + userNo + QStringLiteral("Dashboard.cfg"));
}

DashboardSettings ReadDashboardSettings(const QString& dataFolder, const QString& userNo, bool* exists)
{
    DashboardSettings s;
    const QString path = DashboardSettingsPath(dataFolder, userNo);
    const bool found = QFileInfo::exists(path);
    if (exists)
        *exists = found;
    if (!found)
        return s;
    IniFile ini(path);
    s.includeType = ini.readInt(kSettingsSection, kIncludeType, 1);
    if (s.includeType < 1 || s.includeType > 3)
        s.includeType = 1;
    for (const IniEntry& e : ini.readSection(kMemoSection))
        s.groups << e.value;
    return s;
}

bool WriteDashboardSettings(const QString& dataFolder, const QString& userNo, const DashboardSettings& settings,
                            QString* error)
{
    const QString path = DashboardSettingsPath(dataFolder, userNo);
    QDir().mkpath(QFileInfo(path).absolutePath());
    IniFile ini(path);
    QList<IniEntry> lines;
    for (qsizetype i = 0; i < settings.groups.size(); ++i)
        lines.append({QStringLiteral("Line%1").arg(i + 1), settings.groups[i]});
    return ini.writeInt(kSettingsSection, kIncludeType, settings.includeType, error) &&
           ini.writeSection(kMemoSection, lines, error);
}

QString DashboardFigures::moneyText(Money amount)
{
    return ReportMoneyText(amount);
}

QString DashboardFigures::countPercentText() const
{
    const double percent = denials > 0 ? double(recoveredDenials) / double(denials) * 100.0 : 0.0;
    return QString::number(percent, 'f', 2) + u'%';
}

QString DashboardFigures::amountPercentText() const
{
    return deniedAmount.units() > 0 ? ReportPercentText(recoveredAmount, deniedAmount) : QStringLiteral("0.00%");
}

double DashboardFigures::agingAxisMaximum() const
{
    Money top;
    for (Money m : aging)
        top = std::max(top, m);
    return top.toDouble() + 50;
}

QList<DashboardSlice> TopFiveSlices(const std::map<qint64, Money>& byNumber, const QHash<qint64, QString>& names,
                                    const std::array<QRgb, 5>& colors, QRgb othersColor)
{
    std::array<Money, 100> slots{};
    Money others;
    for (const auto& [number, amount] : byNumber) {
        if (number >= 0 && number < 100)
            slots[size_t(number)] += amount;
        else
            others += amount;
    }
    struct Place {
        qint64 number = -1;
        Money amount;
    };
    std::array<Place, 5> five{};
    for (qint64 n = 0; n < 100; ++n) {
        const Money amount = slots[size_t(n)];
        if (!names.contains(n) || !(amount > five[4].amount)) {
            others += amount;
            continue;
        }
        size_t at = 0;
        while (!(amount > five[at].amount))
            ++at;
        others += five[4].amount;
        for (size_t i = 4; i > at; --i)
            five[i] = five[i - 1];
        five[at] = {n, amount};
    }
    QList<DashboardSlice> slices;
    for (size_t i = 0; i < five.size(); ++i) {
        if (five[i].amount > Money())
            slices.append({names.value(five[i].number), five[i].amount, colors[i]});
    }
    if (others > Money())
        slices.append({othersLabel(), others, othersColor});
    return slices;
}

bool CalculateDashboard(Connection& connection, const DashboardInput& input, DashboardFigures* out, QString* error)
{
    *out = DashboardFigures();
    const DashboardSettings settings = ReadDashboardSettings(connection.dataFolder(), input.userNo);
    switch (settings.includeType) {
    case 2:
        out->heading = QStringLiteral("Denial Recovery Overview for All Account Groups");
        break;
    case 3:
        out->heading = QStringLiteral("Denial Recovery Overview for Selected Account Groups");
        break;
    default:
        out->heading = QStringLiteral("Denial Recovery Overview for ") + input.openGroupName;
        break;
    }

    // The groups that take part, by their order numbers.
    QVariantList orders;
    {
        Table groups(&connection);
        groups.setIndexName(QStringLiteral("ACTGRPORD"));
        if (!OpenAccountGroups(groups)) {
            *error = groups.lastError();
            return false;
        }
        const QSet<QString> chosen(settings.groups.cbegin(), settings.groups.cend());
        const int nameField = groups.fieldIndex("ACTGRPNAME"), orderField = groups.fieldIndex("ACTGRPORD");
        for (bool ok = groups.first(); ok && !groups.eof(); ok = groups.next()) {
            const double order = groups.value(orderField).toDouble();
            const bool takesPart = settings.includeType == 2 ||
                                   (settings.includeType == 3 && chosen.contains(groups.value(nameField).toString())) ||
                                   (settings.includeType == 1 && order == input.openGroupOrder);
            if (takesPart)
                orders << order;
        }
    }

    QHash<qint64, QString> payerGroupNames, denialNames;
    if (!readNames(connection, OpenPayerGroups, "GROUPNO", "GROUPDESC", &payerGroupNames, error) ||
        !readNames(connection, OpenDenialTypes, "DENIALNO", "DENIALDESC", &denialNames, error))
        return false;

    std::map<qint64, Money> byPayerGroup, byDenialType;
    struct PayerTotal {
        QString name;
        Money amount;
    };
    std::map<QString, PayerTotal> byPayer;
    if (!orders.isEmpty()) {
        Table accounts(&connection);
        accounts.setIndexName(QStringLiteral("ORDACTNUMBER"));
        if (!OpenGroupTable(accounts, GroupTable::Accounts, orders.front().toDouble())) {
            *error = accounts.lastError();
            return false;
        }
        ReadQuery query(accounts);
        query.setFilter(Filter::in(QStringLiteral("ACTGRPORD"), orders));
        ReadQuery::AggregateExtras extras;
        extras.span = ReadQuery::DaySpanSums{
            QStringLiteral("DISCGDATE"), QStringLiteral("MISCDATE"), QStringLiteral("TOTALCHGS"), input.today, 30,
            int(out->aging.size()) - 1};
        extras.positiveSums = {QStringLiteral("MISCNUM1")};
        std::vector<ReadQuery::Group> rows;
        // Grouped in the order of the index that covers these fields, so the scan streams.
        if (!query.aggregate({QStringLiteral("ACTGRPORD"), QStringLiteral("POLICY1CAR"), QStringLiteral("DENIALTYPE")},
                             {QStringLiteral("TOTALCHGS")}, &rows, extras)) {
            *error = query.error();
            return false;
        }

        // Each payer code is looked up once, through the payers' own index.
        Table payers(&connection);
        payers.setIndexName(QStringLiteral("CARRIER"));
        if (!OpenCarriers(payers)) {
            *error = payers.lastError();
            return false;
        }
        const int carrierField = payers.fieldIndex("CARRIER"), nameField = payers.fieldIndex("NAME"),
                  groupField = payers.fieldIndex("GROUPID");
        struct Payer {
            bool found = false;
            QString carrier, name;
            qint64 group = 0;
        };
        QHash<QString, Payer> payerOf;
        for (const ReadQuery::Group& g : rows) {
            const QString code = g.keys[1].toString();
            auto it = payerOf.find(code);
            if (it == payerOf.end()) {
                Payer p;
                if (payers.findKey({code})) {
                    p.found = true;
                    p.carrier = payers.value(carrierField).toString();
                    p.name = payers.value(nameField).toString();
                    p.group = payers.value(groupField).toLongLong();
                }
                it = payerOf.insert(code, p);
            }
            const Money amount = g.sums[0].value<Money>();
            out->denials += g.count;
            out->deniedAmount += amount;
            out->recoveredAmount += g.sums[1].value<Money>();
            out->recoveredDenials += g.positiveRows[0];
            for (size_t i = 0; i < out->aging.size() && i < g.spanSums.size(); ++i)
                out->aging[i] += g.spanSums[i];
            byDenialType[g.keys[2].toLongLong()] += amount;
            byPayerGroup[it->found ? it->group : 0] += amount;
            if (it->found) {
                PayerTotal& total = byPayer[it->carrier];
                total.name = it->name;
                total.amount += amount;
            }
        }
    }

    out->payerGroups = TopFiveSlices(byPayerGroup, payerGroupNames, kPayerGroupColors, kPayerGroupOthers);
    out->denialTypes = TopFiveSlices(byDenialType, denialNames, kDenialTypeColors, kDenialTypeOthers);

    // The five largest payers by name, the rest summed into "Others", which always shows.
    std::vector<const std::pair<const QString, PayerTotal>*> ranked;
    ranked.reserve(byPayer.size());
    for (const auto& entry : byPayer)
        ranked.push_back(&entry);
    std::stable_sort(ranked.begin(), ranked.end(),
                     [](const auto* a, const auto* b) { return a->second.amount > b->second.amount; });
    Money others;
    for (size_t i = 0; i < ranked.size(); ++i) {
        if (i < kPayerColors.size())
            out->payers.append({ranked[i]->second.name, ranked[i]->second.amount, kPayerColors[i]});
        else
            others += ranked[i]->second.amount;
    }
    out->payers.append({othersLabel(), others, kPayerOthers});
    return true;
}

} // namespace qvr
