#include "letters/ui/auto_correct.h"

#include "letters/spell_checker.h"

#include <QKeyEvent>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

namespace {

bool inWord(QChar c)
{
    return c.isLetter() || c == u'\'' || c == QChar(0x2019);
}

// Keys that end a word: a blank, a line break or a punctuation mark other than an apostrophe.
bool endsWord(const QKeyEvent& key)
{
    if (key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter)
        return true;
    if (key.text().size() != 1 || (key.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
        return false;
    const QChar c = key.text().at(0);
    return c == u' ' || c == u'\t' || (c.isPunct() && !inWord(c));
}

} // namespace

AutoCorrector* AutoCorrector::attach(QTextEdit* area, qvr::SpellChecker* checker)
{
    auto* corrector = new AutoCorrector(area, checker ? *checker : qvr::SpellChecker::shared());
    area->installEventFilter(corrector);
    return corrector;
}

AutoCorrector::AutoCorrector(QTextEdit* area, qvr::SpellChecker& checker)
    : QObject(area), m_area(area), m_checker(checker)
{
}

bool AutoCorrector::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_area || event->type() != QEvent::KeyPress || m_area->isReadOnly())
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    QTextCursor cursor = m_area->textCursor();
    if (!endsWord(*key) || cursor.hasSelection())
        return false;

    const QTextBlock block = cursor.block();
    const QString text = block.text();
    const int end = cursor.positionInBlock();
    int start = end;
    while (start > 0 && inWord(text.at(start - 1)))
        --start;
    // A word glued to a digit or inside a merge marker is not a slip of typing.
    if (start == end || (start > 0 && text.at(start - 1).isDigit()) ||
        text.lastIndexOf(u"[~", start) > text.lastIndexOf(u"~]", start))
        return false;
    const QString word = text.mid(start, end - start);
    const std::optional<QString> correction = m_checker.autoCorrection(word);
    if (!correction || *correction == word)
        return false;

    // The typed character goes in first, as its own typing step; the correction follows as
    // a separate step. Where the character stayed in the paragraph it is taken out and put
    // back with the correction, so that undoing the correction leaves the cursor after it,
    // where the user was typing.
    const int wordStart = block.position() + start;
    const int keyPosition = cursor.position();
    static_cast<QObject*>(m_area)->event(event);
    if (!m_area)
        return true;
    QTextDocument* document = m_area->document();
    QTextCursor fix(document);
    fix.setPosition(wordStart);
    fix.setPosition(wordStart + int(word.size()), QTextCursor::KeepAnchor);
    if (fix.selectedText() != word || m_area->textCursor().position() <= keyPosition)
        return true;
    const QTextCharFormat wordFormat = fix.charFormat();
    const QChar typed = document->characterAt(keyPosition);
    const bool withTyped =
        m_area->textCursor().position() == keyPosition + 1 && !key->text().isEmpty() && typed == key->text().at(0);
    QTextCharFormat typedFormat;
    if (withTyped) {
        fix.setPosition(keyPosition + 1, QTextCursor::KeepAnchor);
        typedFormat = fix.charFormat();
    }
    fix.beginEditBlock();
    fix.insertText(*correction, wordFormat);
    if (withTyped)
        fix.insertText(QString(typed), typedFormat);
    fix.endEditBlock();
    return true;
}
