#pragma once

#include "core/storage/table.h"

#include <QWidget>

class QComboBox;
class QLabel;
class TQVRPlace;

namespace qvr {
class RichTextBox;
}

// Government Agency Information: one agency at a time, chosen by name, its text shown in
// a rich-text view whose links open with one click. F2 switches between viewing and
// editing (with a formatting bar); edits are saved when another agency is chosen, when
// editing ends and when the window closes.
class TFrmGovtInfo : public QWidget {
    Q_OBJECT
public:
    explicit TFrmGovtInfo(qvr::Connection& connection, QWidget* parent = nullptr);
    ~TFrmGovtInfo() override;

    qvr::Table& table() { return TblAgencies; }
    bool isEditing() const;

public Q_SLOTS:
    void CmBxEntityChange(int index);
    // F2: shows or hides the formatting bar and switches editing on or off.
    void ToggleEditing();
    void EdInfoLinkActivated(const QString& url);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fillEntities();
    void showAgency(int index);
    // Posts the shown agency's text when it was changed; on failure shows the storage
    // error (unless `quiet`) and keeps the edits, in the view and in the table's edit.
    bool saveInfo(bool quiet = false);
    void closeWindow();

    qvr::Table TblAgencies;
    TQVRPlace* Placement1;
    QLabel* LblEntity;
    QComboBox* CmBxEntity;
    qvr::RichTextBox* EdInfo;
    int m_shown = -1; // the entity whose text the view holds
    bool m_placed = false;
};
