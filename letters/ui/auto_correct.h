#pragma once

#include <QObject>
#include <QPointer>

class QTextEdit;

namespace qvr {
class SpellChecker;
}

// Fixes typing slips as they are typed: when the user ends a word with a blank, a line
// break or a punctuation mark and the word is in the checker's auto-correct list, the word
// is replaced after the typed character went in. The replacement is an undo step of its
// own, so Ctrl+Z right after brings back what was typed.
class AutoCorrector : public QObject {
    Q_OBJECT
public:
    // Installs a corrector on the text area, owned by it; the shared checker unless one is given.
    static AutoCorrector* attach(QTextEdit* area, qvr::SpellChecker* checker = nullptr);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    AutoCorrector(QTextEdit* area, qvr::SpellChecker& checker);

    QPointer<QTextEdit> m_area;
    qvr::SpellChecker& m_checker;
};
