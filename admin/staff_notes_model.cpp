#include "admin/staff_notes_model.h"

#include "core/helpers/date_helpers.h"

using namespace qvr;

StaffNotesModel::StaffNotesModel(QObject* parent) : QAbstractTableModel(parent) {}

QString StaffNotesModel::fieldOf(int column)
{
    switch (column) {
    case NoteDate:
        return QStringLiteral("DATE");
    case NoteDescription:
        return QStringLiteral("NOTEDESC");
    case SentBy:
        return QStringLiteral("SENDER");
    case AccountGroup:
        return QStringLiteral("ACTGROUP");
    case PatientAccount:
        return QStringLiteral("PATIENTNO");
    case Read:
        return QStringLiteral("READ");
    default:
        return {};
    }
}

void StaffNotesModel::reload(Table& table)
{
    beginResetModel();
    m_table = &table;
    m_fNoteNo = table.fieldIndex("NOTENO");
    m_fDate = table.fieldIndex("DATE");
    m_fDesc = table.fieldIndex("NOTEDESC");
    m_fSender = table.fieldIndex("SENDER");
    m_fGroup = table.fieldIndex("ACTGROUP");
    m_fPatient = table.fieldIndex("PATIENTNO");
    m_fRead = table.fieldIndex("READ");
    m_rows.clear();
    m_atEnd = !table.isOpen();
    endResetModel();
    fetchMore({});
}

std::vector<Table::Row> StaffNotesModel::readBatch()
{
    Table& t = *m_table;
    if (t.state() != Table::State::Browse)
        return {};
    std::vector<Table::Row> rows;
    if (m_rows.isEmpty()) {
        if (t.first())
            rows = t.readAhead(kBatch);
    } else {
        // Go on from the key after the last row held rather than from the row itself: that
        // row may no longer pass the filter (read meanwhile) or may have been deleted.
        const qint64 next = m_rows.last().noteNo + 1;
        if (t.findNearest({next}) && t["NOTENO"].asInteger() >= next)
            rows = t.readAhead(kBatch);
    }
    if (int(rows.size()) < kBatch)
        m_atEnd = true;
    return rows;
}

bool StaffNotesModel::canFetchMore(const QModelIndex& parent) const
{
    return !parent.isValid() && m_table && !m_atEnd;
}

void StaffNotesModel::fetchMore(const QModelIndex& parent)
{
    if (!canFetchMore(parent))
        return;
    const std::vector<Table::Row> rows = readBatch();
    if (rows.empty())
        return;
    auto text = [](const Table::Row& r, int field) {
        return field >= 0 ? r.values.value(field).toString() : QString();
    };
    beginInsertRows({}, int(m_rows.size()), int(m_rows.size() + qsizetype(rows.size())) - 1);
    for (const Table::Row& r : rows) {
        Row row;
        row.rowId = r.rowId;
        row.noteNo = m_fNoteNo >= 0 ? r.values.value(m_fNoteNo).toLongLong() : 0;
        row.date = m_fDate >= 0 ? r.values.value(m_fDate).toDate() : QDate();
        row.description = text(r, m_fDesc);
        row.sender = text(r, m_fSender);
        row.group = text(r, m_fGroup);
        row.patient = text(r, m_fPatient);
        row.read = m_fRead >= 0 && r.values.value(m_fRead).toBool();
        m_rows.append(row);
    }
    endInsertRows();
}

qint64 StaffNotesModel::rowIdAt(int row) const
{
    return row >= 0 && row < m_rows.size() ? m_rows[row].rowId : 0;
}

qint64 StaffNotesModel::noteNoAt(int row) const
{
    return row >= 0 && row < m_rows.size() ? m_rows[row].noteNo : 0;
}

int StaffNotesModel::rowAtOrAfter(qint64 noteNo)
{
    for (int i = 0;; ++i) {
        if (i == m_rows.size()) {
            const qsizetype before = m_rows.size();
            fetchMore({});
            if (m_rows.size() == before)
                return -1;
        }
        if (m_rows[i].noteNo >= noteNo)
            return i;
    }
}

bool StaffNotesModel::isReadAt(int row) const
{
    return row >= 0 && row < m_rows.size() && m_rows[row].read;
}

void StaffNotesModel::setReadAt(int row)
{
    if (row < 0 || row >= m_rows.size() || m_rows[row].read)
        return;
    m_rows[row].read = true;
    Q_EMIT dataChanged(index(row, Read), index(row, Read));
}

void StaffNotesModel::removeRowAt(int row)
{
    if (row < 0 || row >= m_rows.size())
        return;
    beginRemoveRows({}, row, row);
    m_rows.removeAt(row);
    endRemoveRows();
}

int StaffNotesModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int StaffNotesModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(ColumnCount);
}

QVariant StaffNotesModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Row& r = m_rows[index.row()];
    switch (role) {
    case Qt::DisplayRole:
        switch (index.column()) {
        case NoteDate:
            return DisplayDate(r.date);
        case NoteDescription:
            return r.description;
        case SentBy:
            return r.sender;
        case AccountGroup:
            return r.group;
        case PatientAccount:
            return r.patient;
        default:
            return {};
        }
    case Qt::EditRole:
        // The stored values, for whoever needs them without the regional formats.
        switch (index.column()) {
        case NoteDate:
            return r.date;
        case Read:
            return r.read;
        default:
            return data(index, Qt::DisplayRole);
        }
    case Qt::CheckStateRole:
        if (index.column() == Read)
            return r.read ? Qt::Checked : Qt::Unchecked;
        return {};
    default:
        return {};
    }
}

QVariant StaffNotesModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case NoteDate:
        return QStringLiteral("Note Date");
    case NoteDescription:
        return QStringLiteral("Note Description");
    case SentBy:
        return QStringLiteral("Sent By");
    case AccountGroup:
        return QStringLiteral("Account Group");
    case PatientAccount:
        return QStringLiteral("Patient Account");
    case Read:
        return QStringLiteral("Read");
    default:
        return {};
    }
}
