#pragma once

#include "admin/options_rules.h"
#include "ui/qvr_dialog.h"

class QListWidget;
class QToolButton;

// User Field Selection: picks the three user fields the Account Center shows. Works on
// the entries handed in (label, tab, column name); OK leaves the new Display1 to
// Display3 in displayValues() for the caller to keep.
class TFrmUserFields : public TQVRDialog {
    Q_OBJECT
public:
    // `entries` in list order (see SelectableUserFields); `display` the current Display1
    // to Display3.
    TFrmUserFields(const QStringList& entries, const QStringList& display, QWidget* parent = nullptr);

    // After OK: Display1 to Display3; before it, the values handed in.
    const QStringList& displayValues() const { return m_display; }

public Q_SLOTS:
    void BtnRightClick();
    void BtnLeftClick();
    void BtnOKClick();

private:
    void fillLists();
    void updateButtons();

    qvr::UserFieldSelection m_selection;
    QStringList m_display;
    QListWidget* LBAvailable;
    QListWidget* LBSelected;
    QToolButton* BtnRight;
    QToolButton* BtnLeft;
};
