#pragma once

#include <QSyntaxHighlighter>

namespace qvr {
class SpellChecker;
}

// Underlines the words the checker does not know with a red wave, paragraph by paragraph
// as the document changes. The underline lies over the text's own formats and is never
// part of the document: it is neither saved nor undone.
class SpellHighlighter : public QSyntaxHighlighter {
    Q_OBJECT
public:
    explicit SpellHighlighter(QTextDocument* document, qvr::SpellChecker* checker = nullptr);

    bool isEnabled() const { return m_enabled; }
    // Switching off removes every underline; switching on checks the whole document again.
    void setEnabled(bool enabled);
    // Checks the whole document again, leaving its modified mark as it was.
    void refresh();

protected:
    void highlightBlock(const QString& text) override;

private:
    qvr::SpellChecker& m_checker;
    bool m_enabled = true;
};
