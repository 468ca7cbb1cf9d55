#pragma once

#include "reports/report_definition.h"
#include "ui/qvr_dialog.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QTableWidget;

// The report's filter criteria: conditions on the account's fields and its user fields
// (field, kind of match, value or range; case and "not" flags), joined by And / Or.
class TFrmFilterCriteria : public TQVRDialog {
    Q_OBJECT
public:
    // `labels` gives the user fields' titles ("NUM1" -> "Balance Due").
    TFrmFilterCriteria(const QList<qvr::FilterCriterion>& criteria, const QHash<QString, QString>& labels,
                       QWidget* parent = nullptr);
    QList<qvr::FilterCriterion> criteria() const { return m_criteria; }

    // The editor's row as a criterion; false (with a message) when it is incomplete.
    bool addCriterion();
    // The editor's row in place of the selected criterion (selecting one loads it into
    // the editor); false (with a message) when it is incomplete or none is selected.
    bool replaceCriterion();

private:
    bool editorCriterion(qvr::FilterCriterion* out);
    void loadCriterion(int row);
    void showCriteria();

    QList<qvr::FilterCriterion> m_criteria;
    QTableWidget* m_table;
    QComboBox* m_join;
    QComboBox* m_field;
    QComboBox* m_match;
    QLineEdit* m_value;
    QLineEdit* m_from;
    QLineEdit* m_to;
    QCheckBox* m_case;
    QCheckBox* m_not;
};
