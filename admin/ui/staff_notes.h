#pragma once

#include "core/storage/table.h"

#include <QWidget>

class QCheckBox;
class QPushButton;
class QTableView;
class StaffNotesModel;
class TQVRPlace;

namespace qvr {
class RichTextBox;
}

// Staff Notes: the signed-in user's notes, the text of the current one below the grid.
// A note counts as read once it has been the current note; activating the window reads
// the table again, so notes sent meanwhile from other workstations appear.
class TFrmStaffNotes : public QWidget {
    Q_OBJECT
public:
    explicit TFrmStaffNotes(qvr::Connection& connection, QWidget* parent = nullptr);
    ~TFrmStaffNotes() override;

    bool isTableOpen() const;
    // The current note's row in the table file (0 when none).
    qint64 currentRowId() const { return m_shownRowId; }

public Q_SLOTS:
    // Reads the notes again, keeping the current note when it is still listed.
    void FormActivate();
    void CkBxUnreadClick();
    void BtnDeleteClick();
    void BtnSendClick();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool event(QEvent* event) override;

private:
    // The grid's current row changed: show that note and mark it read.
    void showNote(int row);
    void selectRow(int row);
    void updateButtons();
    void closeWindow();
    void saveLayout();

    qvr::Connection& m_connection;
    QString m_userNo;
    // The grid reads through TblStaffNotes (with the unread filter); the current note is
    // shown, marked and deleted through TblNote, which has no filter, so a note that was
    // just read can still be reached while it is listed.
    qvr::Table TblStaffNotes;
    qvr::Table TblNote;
    StaffNotesModel* m_model;
    TQVRPlace* Placement1;
    QTableView* GridStaffNotes;
    qvr::RichTextBox* EdNote;
    QCheckBox* CkBxUnread;
    QPushButton* BtnSend;
    QPushButton* BtnDelete;
    QPushButton* BtnClose;
    qint64 m_shownRowId = 0;
    bool m_reloading = false;
    bool m_placed = false;
    bool m_mdiLinked = false;
    bool m_layoutSaved = false;
};
