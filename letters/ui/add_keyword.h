#pragma once

#include "ui/qvr_dialog.h"

#include <optional>

class QListWidget;
class QListWidgetItem;
class TQVRPlace;

// The Field Keywords picker: the keywords a letter can carry, in sections. Accepted with
// the chosen item (a double-click on an item accepts too); what the item inserts, if
// anything, is for InsertMergeKeyword to decide, so headers and separators insert nothing.
class TFrmAddKeyword : public TQVRDialog {
    Q_OBJECT
public:
    explicit TFrmAddKeyword(QWidget* parent = nullptr);

    // The selected item's text; empty when none is selected.
    QString selectedItem() const;

    // Shows the picker modally; the chosen item on OK, nothing on Cancel.
    static std::optional<QString> pick(QWidget* parent);

    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void LBKeywordsDblClick(QListWidgetItem* item);

    QListWidget* LBKeywords;
    TQVRPlace* Placement1;
    bool m_placed = false;
};
