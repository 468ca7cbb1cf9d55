#pragma once

#include "core/storage/table.h"
#include "ui/qvr_dialog.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace qvr {

// New Letter: the description, the blank-letter choice, which policy fills the letter and
// the master letter to start from, picked in a tree of categories, subcategories and
// letters. Only a letter node ends it with OK.
class TFrmSelectLetter : public TQVRDialog {
    Q_OBJECT
public:
    explicit TFrmSelectLetter(QWidget* parent = nullptr);

    // False when a library table could not be opened: the dialog then closes as Cancel.
    bool isReady() const { return m_ready; }
    // The text at the top (batch letters pass their own).
    void setIntroText(const QString& text);
    QString description() const;
    bool blankLetter() const;
    // 1 primary, 2 secondary.
    int payer() const;
    // The chosen master letter, read when OK accepted it.
    QString letterName() const { return m_letterName; }
    QString catIdent() const { return m_catIdent; }
    QString subIdent() const { return m_subIdent; }
    QString letterRtf() const { return m_letterRtf; }
    int letterId() const { return m_letterId; }

    QLabel* LblIntro;
    QLineEdit* EdLetterDesc;
    QCheckBox* CkBxBlank;
    QRadioButton* RdPrimary;
    QRadioButton* RdSecondary;
    QTreeWidget* TreeViewType;

    // OK: accepts a letter node, otherwise says to pick one and stays open.
    void BtnOKClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void fillTree();
    // Finds the letter a third-level node names by the number in its text.
    bool takeLetter(const QTreeWidgetItem* item);

    Table TblCategory;
    Table TblSubCategory;
    Table TblMasterLetters;
    bool m_ready = false;
    bool m_shown = false;
    QString m_letterName;
    QString m_catIdent;
    QString m_subIdent;
    QString m_letterRtf;
    int m_letterId = 0;
};

} // namespace qvr
