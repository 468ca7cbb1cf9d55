#include "accounts/account_model.h"

#include "accounts/account_lookups.h"
#include "core/helpers/date_helpers.h"

#include <QLocale>

#include <algorithm>
#include <climits>

namespace qvr {

namespace {

struct ColumnInfo {
    const char* title;
    const char* field;     // the field shown (its calculated value for user and status)
    const char* sortField; // the field of the "ORD" index that sorts the column
};

constexpr ColumnInfo kColumns[AccountGridModel::ColumnCount] = {
    {"Account Number", "ACTNUMBER", "ACTNUMBER"},
    {"Patient Name", "PATNAME", "PATNAME"},
    {"Total Charges", "TOTALCHGS", "TOTALCHGS"},
    {"Discharge Date", "DISCGDATE", "DISCGDATE"},
    {"Primary Carrier", "POLICY1CAR", "POLICY1CAR"},
    {"Follow-up Date", "FUDATE", "FUDATE"},
    {"Assigned User", "USER", "USER"},
    {"Account Status", "STATTYPE", "STATTYPE"},
    {"Claim Number", "CLAIMNUMBER", "CLAIMNUMBER"},
    {"Patient SSN", "PATSSN", "PATSSN"},
};

} // namespace

AccountGridModel::AccountGridModel(Table& accounts, const AccountLookups& lookups, QObject* parent)
    : QAbstractTableModel(parent), m_table(accounts), m_lookups(lookups)
{
    m_countTimer.setSingleShot(true);
    m_countTimer.setInterval(0);
    connect(&m_countTimer, &QTimer::timeout, this, &AccountGridModel::countSlice);
}

QString AccountGridModel::columnField(int column)
{
    return column >= 0 && column < ColumnCount ? QString::fromLatin1(kColumns[column].field) : QString();
}

QString AccountGridModel::columnSortField(int column)
{
    return column >= 0 && column < ColumnCount ? QString::fromLatin1(kColumns[column].sortField) : QString();
}

int AccountGridModel::columnOfIndex(const QString& indexName)
{
    for (int c = 0; c < ColumnCount; ++c) {
        if (indexName.compare(QStringLiteral("ORD") + QLatin1String(kColumns[c].sortField), Qt::CaseInsensitive) == 0)
            return c;
    }
    return -1;
}

Table::Row AccountGridModel::currentRow(const Table& table)
{
    Table::Row row;
    row.rowId = table.rowId();
    row.values.reserve(table.fieldCount());
    for (int i = 0; i < table.fieldCount(); ++i)
        row.values << table.value(i);
    return row;
}

void AccountGridModel::reload()
{
    beginResetModel();
    m_countTimer.stop();
    m_pages.clear();
    m_lru.clear();
    m_checkpoints.clear();
    m_anchor.reset();
    m_known = m_counted = 0;
    m_complete = true;
    m_fields.clear();
    for (int c = 0; c < ColumnCount; ++c)
        m_fields.push_back(m_table.fieldIndex(kColumns[c].field));
    m_waiting.clear();
    m_few = m_table.fewRows();
    std::vector<Table::Row> first;
    if (m_table.isOpen() && m_table.readRows(nullptr, false, 0, kPageRows, &first) && !first.empty()) {
        m_checkpoints.push_back(first.front());
        m_counted = m_known = qint64(first.size());
        m_complete = first.size() < size_t(kPageRows);
        // Few rows are counted with the first page; many in the first idle slice, so that
        // the page shows before the count.
        m_countAhead = !m_complete;
        if (m_countAhead && m_few) {
            countAtOnce();
            m_known = m_counted;
        }
        m_lru.push_front(0);
        m_pages.emplace(0, Page{std::move(first), m_lru.begin()});
    }
    endResetModel();
    if (!m_complete)
        m_countTimer.start();
}

void AccountGridModel::countAtOnce()
{
    m_countAhead = false;
    // Few rows are counted through the filter's index in a moment, and many through an
    // index that holds every field the range and filter test: the scroll bar takes its
    // full length at once, and only the checkpoints follow in idle slices.
    const qint64 total = m_few ? m_table.countRows(nullptr, nullptr, INT_MAX) : m_table.indexCount();
    m_counted = std::max(m_counted, total);
}

void AccountGridModel::dropPages()
{
    m_pages.clear();
    m_lru.clear();
    if (m_known > 0)
        Q_EMIT dataChanged(index(0, 0), index(int(m_known - 1), ColumnCount - 1));
}

bool AccountGridModel::countStep()
{
    if (m_complete || m_checkpoints.empty())
        return false;
    const qint64 position = qint64(m_checkpoints.size() - 1) * kCheckpointRows;
    // The row kCheckpointRows on from the last checkpoint: one query that steps over the
    // index entries in between without reading their rows.
    std::vector<Table::Row> next;
    if (!m_table.readRows(&m_checkpoints.back(), false, kCheckpointRows - 1, 1, &next)) {
        m_complete = true; // a read error: the list shows what was counted
        return false;
    }
    if (!next.empty()) {
        m_checkpoints.push_back(std::move(next.front()));
        m_counted = std::max(m_counted, position + kCheckpointRows + 1);
        return true;
    }
    const qint64 rest = m_table.countRows(&m_checkpoints.back(), nullptr, kCheckpointRows);
    m_complete = true;
    if (rest >= 0)
        m_counted = position + 1 + rest;
    return false;
}

void AccountGridModel::publishCount(qint64 known)
{
    known = std::min<qint64>(known, INT_MAX);
    if (known > m_known) {
        beginInsertRows({}, int(m_known), int(known - 1));
        m_known = known;
        endInsertRows();
    } else if (known < m_known && m_complete) {
        // Rows went away at another workstation since the first page was read.
        beginRemoveRows({}, int(known), int(m_known - 1));
        m_known = known;
        for (auto it = m_pages.begin(); it != m_pages.end();) {
            if (qint64(it->first) * kPageRows >= known) {
                m_lru.erase(it->second.lru);
                it = m_pages.erase(it);
            } else {
                ++it;
            }
        }
        endRemoveRows();
    }
}

void AccountGridModel::countSlice()
{
    // Short slices keep the window answering keys and paints while a long list is counted.
    QElapsedTimer clock;
    clock.start();
    if (m_countAhead)
        countAtOnce(); // a slice of its own: a long list takes a few dozen milliseconds
    else
        while (clock.elapsed() < 8 && countStep()) {
        }
    settleAnchor();
    publishCount(m_counted);
    showWaitingPages();
    if (!m_complete)
        m_countTimer.start();
    else
        Q_EMIT countCompleted();
}

void AccountGridModel::finishCount()
{
    if (m_complete)
        return;
    m_countTimer.stop();
    m_countAhead = false;
    while (countStep()) {
    }
    settleAnchor();
    publishCount(m_counted);
    showWaitingPages();
    Q_EMIT countCompleted();
}

int AccountGridModel::positionOf(const Table::Row& row)
{
    if (m_checkpoints.empty())
        return -1;
    if (!m_complete && m_table.compareKeys(row, m_checkpoints.back()) > 0) {
        // Beyond the count: counting all the way there could take as long as the whole
        // count (a jump to the end of a long list), so only a short stretch is counted on
        // the covering index; past it the number is an estimate put right later.
        const qint64 last = qint64(m_checkpoints.size() - 1) * kCheckpointRows;
        const qint64 between = m_table.countRows(&m_checkpoints.back(), &row, m_countReach);
        const qint64 position = last + 1 + std::max<qint64>(0, between);
        setAnchor(row, position);
        return int(std::clamp<qint64>(position, 0, std::max<qint64>(0, m_known - 1)));
    }
    const qint64 exact = exactPosition(row);
    // Counted since the rows after it were numbered from an estimate: those rows are
    // numbered from this one now, so that it shows where it is counted to be.
    if (m_anchor && exact / kPageRows >= m_anchor->zonePage)
        setAnchor(row, exact);
    return int(std::clamp<qint64>(exact, 0, std::max<qint64>(0, m_known - 1)));
}

qint64 AccountGridModel::exactPosition(const Table::Row& row)
{
    const auto after = std::upper_bound(m_checkpoints.begin(), m_checkpoints.end(), row,
                                        [this](const Table::Row& r, const Table::Row& cp) {
                                            return m_table.compareKeys(r, cp) < 0;
                                        });
    if (after == m_checkpoints.begin())
        return 0;
    const auto i = qint64(after - m_checkpoints.begin()) - 1;
    const Table::Row& cp = m_checkpoints[size_t(i)];
    qint64 position = i * kCheckpointRows;
    if (m_table.compareKeys(row, cp) != 0)
        position += 1 + std::max<qint64>(0, m_table.countRows(&cp, &row, kCheckpointRows));
    return position;
}

void AccountGridModel::setAnchor(const Table::Row& row, qint64 position)
{
    position = std::min<qint64>(position, INT_MAX - 1);
    const qint64 counted = qint64(m_checkpoints.size() - 1) * kCheckpointRows + 1;
    // The pages holding counted rows keep reading them from the checkpoints.
    const int zonePage = int(std::min((counted + kPageRows - 1) / kPageRows, position / kPageRows));
    // Pages read before from the checkpoints (or from an earlier anchor) may now stand
    // for other rows.
    const bool hadAnchor = m_anchor.has_value();
    const int firstChanged = hadAnchor ? std::min(zonePage, m_anchor->zonePage) : zonePage;
    m_anchor = Anchor{row, position, zonePage};
    for (auto it = m_pages.begin(); it != m_pages.end();) {
        if (it->first >= firstChanged) {
            m_lru.erase(it->second.lru);
            it = m_pages.erase(it);
        } else {
            ++it;
        }
    }
    const qint64 changedFrom = qint64(firstChanged) * kPageRows;
    if (changedFrom < m_known)
        Q_EMIT dataChanged(index(int(changedFrom), 0), index(int(m_known - 1), ColumnCount - 1));
    // The rows right after the target exist: the list shows a screenful past it.
    const qint64 rest = m_table.countRows(&row, nullptr, 2 * kPageRows);
    publishCount(position + 1 + std::max<qint64>(0, rest));
}

void AccountGridModel::settleAnchor()
{
    if (!m_anchor || (!m_complete && m_table.compareKeys(m_anchor->row, m_checkpoints.back()) > 0))
        return;
    const Anchor anchor = std::move(*m_anchor);
    m_anchor.reset();
    const qint64 exact = exactPosition(anchor.row);
    const qint64 delta = exact - anchor.position;
    if (delta == 0)
        return; // the pages read from the key stand where they should
    if (m_counted > m_known)
        publishCount(m_counted);
    const qint64 from = qint64(anchor.zonePage) * kPageRows;
    Q_EMIT layoutAboutToBeChanged();
    for (auto it = m_pages.begin(); it != m_pages.end();) {
        if (it->first >= anchor.zonePage) {
            m_lru.erase(it->second.lru);
            it = m_pages.erase(it);
        } else {
            ++it;
        }
    }
    const QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex& i : before) {
        if (i.row() < from) {
            after << i;
        } else {
            const qint64 moved = std::clamp<qint64>(i.row() + delta, 0, m_known - 1);
            after << index(int(moved), i.column());
        }
    }
    changePersistentIndexList(before, after);
    Q_EMIT layoutChanged();
    Q_EMIT rowsRenumbered(int(from), int(delta));
}

bool AccountGridModel::readPage(int number, std::vector<Table::Row>* rows) const
{
    const qint64 start = qint64(number) * kPageRows;
    if (m_anchor && number >= m_anchor->zonePage) {
        // Rows numbered from the anchor: those before it read backwards from its key.
        const qint64 anchor = m_anchor->position;
        const qint64 end = start + kPageRows;
        const qint64 backEnd = std::min(anchor, end);
        if (start < backEnd) {
            std::vector<Table::Row> back;
            if (!m_table.readRowsBefore(m_anchor->row, anchor - backEnd, int(backEnd - start), &back))
                return false;
            // Fewer rows than asked: the list starts later than estimated; the gap stays empty.
            rows->resize(size_t(backEnd - start) - back.size());
            rows->insert(rows->end(), std::make_move_iterator(back.rbegin()), std::make_move_iterator(back.rend()));
        }
        if (end > anchor) {
            const qint64 from = std::max(start, anchor);
            return m_table.readRows(&m_anchor->row, true, from - anchor, int(end - from), rows);
        }
        return true;
    }
    const qint64 i = std::min<qint64>(start / kCheckpointRows, qint64(m_checkpoints.size()) - 1);
    return m_table.readRows(&m_checkpoints[size_t(i)], true, start - i * kCheckpointRows, kPageRows, rows);
}

const AccountGridModel::Page* AccountGridModel::page(int number) const
{
    auto found = m_pages.find(number);
    if (found != m_pages.end()) {
        m_lru.splice(m_lru.begin(), m_lru, found->second.lru);
        return &found->second;
    }
    if (m_checkpoints.empty())
        return nullptr;
    std::vector<Table::Row> rows;
    auto previous = m_pages.find(number - 1);
    const bool sameNumbering = !m_anchor || (number - 1 >= m_anchor->zonePage) == (number >= m_anchor->zonePage);
    if (sameNumbering && previous != m_pages.end() && previous->second.rows.size() == size_t(kPageRows)
        && previous->second.rows.back().rowId != 0) {
        // Scrolling on: straight on from the page before, no counting over rows.
        m_table.readRows(&previous->second.rows.back(), false, 0, kPageRows, &rows);
    } else if (isAheadOfCount(number)) {
        // Reading it now would step over every row between the count and the page (seconds
        // on a long list whose filter needs the rows): it shows when the count gets there.
        m_waiting.insert(number);
        return nullptr;
    } else {
        readPage(number, &rows);
    }
    m_lru.push_front(number);
    auto [it, inserted] = m_pages.emplace(number, Page{std::move(rows), m_lru.begin()});
    Q_UNUSED(inserted);
    while (m_pages.size() > size_t(kCachedPages)) {
        const int oldest = m_lru.back();
        m_lru.pop_back();
        m_pages.erase(oldest);
    }
    return &it->second;
}

bool AccountGridModel::isAheadOfCount(int number) const
{
    if (m_complete || m_few || (m_anchor && number >= m_anchor->zonePage))
        return false;
    const qint64 counted = qint64(m_checkpoints.size() - 1) * kCheckpointRows;
    return qint64(number) * kPageRows > counted + m_countReach;
}

void AccountGridModel::showWaitingPages()
{
    for (auto it = m_waiting.begin(); it != m_waiting.end();) {
        const int number = *it;
        if (isAheadOfCount(number)) {
            ++it;
            continue;
        }
        it = m_waiting.erase(it);
        const qint64 first = qint64(number) * kPageRows;
        const qint64 last = std::min(first + kPageRows, m_known) - 1;
        if (first <= last)
            Q_EMIT dataChanged(index(int(first), 0), index(int(last), ColumnCount - 1));
    }
}

const Table::Row* AccountGridModel::rowAt(int row) const
{
    if (row < 0 || row >= m_known)
        return nullptr;
    const Page* p = page(row / kPageRows);
    const size_t offset = size_t(row % kPageRows);
    // A row id of 0 marks a gap before an estimated position: no row there.
    return p && offset < p->rows.size() && p->rows[offset].rowId != 0 ? &p->rows[offset] : nullptr;
}

qint64 AccountGridModel::rowIdAt(int row) const
{
    const Table::Row* r = rowAt(row);
    return r ? r->rowId : 0;
}

int AccountGridModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_known);
}

int AccountGridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant AccountGridModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const int column = index.column();
    if (role == Qt::TextAlignmentRole)
        return column == TotalCharges ? QVariant(int(Qt::AlignRight | Qt::AlignVCenter)) : QVariant();
    if (role != Qt::DisplayRole && role != RowIdRole)
        return {};
    const Table::Row* row = rowAt(index.row());
    if (!row)
        return {};
    if (role == RowIdRole)
        return row->rowId;
    const int field = m_fields[size_t(column)];
    if (field < 0)
        return {};
    const QVariant& v = row->values[field];
    switch (column) {
    case TotalCharges:
        return QLocale().toString(v.value<Money>().toDouble(), 'f', 2);
    case DischargeDate:
    case FollowUpDate:
        return DisplayDate(v.toDate());
    case AssignedUser:
        return m_lookups.userName(v.toString());
    case AccountStatus:
        return m_lookups.statusName(v.toLongLong());
    default:
        return v.toString();
    }
}

QVariant AccountGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= ColumnCount)
        return {};
    return QString::fromLatin1(kColumns[section].title);
}

} // namespace qvr
