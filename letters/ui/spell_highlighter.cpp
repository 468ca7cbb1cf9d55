#include "letters/ui/spell_highlighter.h"

#include "letters/spell_checker.h"

#include <QTextCharFormat>
#include <QTextDocument>

SpellHighlighter::SpellHighlighter(QTextDocument* document, qvr::SpellChecker* checker)
    : QSyntaxHighlighter(document), m_checker(checker ? *checker : qvr::SpellChecker::shared())
{
    // Verdicts change when the dictionaries arrive or a word is added or ignored.
    connect(&m_checker, &qvr::SpellChecker::ready, this, &SpellHighlighter::refresh);
    connect(&m_checker, &qvr::SpellChecker::wordsChanged, this, &SpellHighlighter::refresh);
    // At once rather than from the event loop, where the pass would mark the letter changed
    // after its editor has cleared the mark.
    refresh();
}

void SpellHighlighter::refresh()
{
    // A highlighting pass marks the document modified although no text changed.
    QTextDocument* doc = document();
    if (!doc)
        return;
    const bool modified = doc->isModified();
    rehighlight();
    doc->setModified(modified);
}

void SpellHighlighter::setEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    refresh();
}

void SpellHighlighter::highlightBlock(const QString& text)
{
    if (!m_enabled || !m_checker.isReady())
        return;
    QTextCharFormat wave;
    wave.setUnderlineStyle(QTextCharFormat::SpellCheckUnderline);
    wave.setUnderlineColor(Qt::red);
    for (const qvr::Misspelling& m : m_checker.misspellings(text))
        setFormat(m.position, m.length, wave);
}
