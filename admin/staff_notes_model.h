#pragma once

#include "core/storage/table.h"

#include <QAbstractTableModel>
#include <QDate>

// A user's staff notes as the Staff Notes grid shows them, in NOTENO order with the
// table's filter. Rows are read in batches as the view asks for them (keyset reads after
// the last note number held): a user may keep thousands of notes. The model moves the
// table's cursor as it reads, so the table must be one of its own, on index NOTENO.
class StaffNotesModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { NoteDate, NoteDescription, SentBy, AccountGroup, PatientAccount, Read, ColumnCount };
    // The table field behind each column, for saving the column layout.
    static QString fieldOf(int column);

    explicit StaffNotesModel(QObject* parent = nullptr);

    // Starts over from the table's first row.
    void reload(qvr::Table& table);
    qint64 rowIdAt(int row) const;
    qint64 noteNoAt(int row) const;
    // The first row whose note number is at or after `noteNo`, reading on as far as
    // needed; -1 when the list ends before.
    int rowAtOrAfter(qint64 noteNo);
    bool isReadAt(int row) const;
    // Shows the row as read (after the table's row was marked) without reading it again,
    // so that with the unread filter the note stays listed until the list is re-read.
    void setReadAt(int row);
    void removeRowAt(int row);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

private:
    struct Row {
        qint64 rowId = 0;
        qint64 noteNo = 0;
        QDate date;
        QString description;
        QString sender;
        QString group;
        QString patient;
        bool read = false;
    };
    std::vector<qvr::Table::Row> readBatch();

    static constexpr int kBatch = 200;
    qvr::Table* m_table = nullptr;
    int m_fNoteNo = -1, m_fDate = -1, m_fDesc = -1, m_fSender = -1, m_fGroup = -1, m_fPatient = -1, m_fRead = -1;
    QList<Row> m_rows;
    bool m_atEnd = true;
};
