#pragma once

#include <QList>
#include <QString>

#include <utility>

class QTextDocument;

namespace qvr {

// One replacement pass of the merge: every occurrence of `search` that lies within one
// paragraph, found without regard to case, becomes `value` in the character format of
// the occurrence's first character. The value is plain text (braces and backslashes
// stay as they are; line breaks become line breaks inside the paragraph), and the search
// goes on after it, so a value is never searched by the pass that inserted it.
// Returns the number of replacements.
int replaceInParagraphs(QTextDocument& document, const QString& search, const QString& value);

// Calls replaceInParagraphs for each pair in order: later passes see the values that
// earlier ones inserted. Returns the number of replacements of all passes.
int replaceInParagraphs(QTextDocument& document, const QList<std::pair<QString, QString>>& replacements);

} // namespace qvr
