#pragma once

#include "letters/spell_checker.h"
#include "ui/qvr_dialog.h"

#include <QPointer>

class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QTextEdit;
class TQVRPlace;

// The Spell Check dialog: goes through the text area's words from the start of the
// document, one unknown word at a time, selecting it in the area, and lets the user
// ignore it, change it (from a suggestion or typed) or add it to their own dictionary.
// Every change is an undo step of the area.
class TFrmSpellCheck : public TQVRDialog {
    Q_OBJECT
public:
    TFrmSpellCheck(QTextEdit* area, QWidget* parent = nullptr, qvr::SpellChecker* checker = nullptr);

    // Checks the whole text of `area` with the shared checker and says when the check is
    // complete. True when the text was changed (also when the user cancelled after changes).
    static bool run(QTextEdit* area, QWidget* parent);

    // Finds the first unknown word and shows it; false when there is none.
    bool start();
    bool changed() const { return m_changed; }

    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    // Shows the next unknown word at or after `position`, or reports the end and closes.
    void advance(int position);
    void showWord(const qvr::Misspelling& word);
    // Puts `replacement` where the current word stands, as one undo step.
    void replaceCurrent(const QString& replacement);

    void BtnIgnoreClick();
    void BtnIgnoreAllClick();
    void BtnChangeClick();
    void BtnChangeAllClick();
    void BtnAddClick();
    void LBSuggestionsDblClick(QListWidgetItem* item);

    QPointer<QTextEdit> m_area;
    qvr::SpellChecker& m_checker;
    qvr::Misspelling m_current{0, 0, {}};
    bool m_changed = false;
    bool m_placed = false;

    QLabel* LblWord;
    QLineEdit* EdChangeTo;
    QListWidget* LBSuggestions;
    QPushButton* BtnIgnore;
    QPushButton* BtnIgnoreAll;
    QPushButton* BtnChange;
    QPushButton* BtnChangeAll;
    QPushButton* BtnAdd;
    QPushButton* BtnCancel;
    TQVRPlace* Placement1;
};
