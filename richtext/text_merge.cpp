#include "richtext/text_merge.h"

#include <QTextCursor>
#include <QTextDocument>

namespace qvr {
namespace {

QString asParagraphText(const QString& value)
{
    QString text = value;
    text.replace(QStringLiteral("\r\n"), QString(QChar::LineSeparator));
    text.replace(u'\r', QChar::LineSeparator).replace(u'\n', QChar::LineSeparator);
    text.replace(QChar::ParagraphSeparator, QChar::LineSeparator);
    return text;
}

bool canMatchInParagraph(const QString& search)
{
    // Characters that end a paragraph or a table cell never lie inside one.
    for (QChar ch : search) {
        const char16_t u = ch.unicode();
        if (u == QChar::ParagraphSeparator || u == 0xFDD0 || u == 0xFDD1 || u == u'\n' || u == u'\r')
            return false;
    }
    return !search.isEmpty();
}

int replacePass(QTextDocument& document, const QString& search, const QString& value)
{
    // The raw text holds one character per document position, paragraph and frame ends
    // included, so a match in it is a match within one paragraph; searching the text as
    // it was before the pass means an inserted value is never searched again.
    const QString raw = document.toRawText();
    qsizetype at = raw.indexOf(search, 0, Qt::CaseInsensitive);
    if (at < 0)
        return 0;
    int count = 0;
    qsizetype shift = 0;
    QTextCursor cursor(&document);
    cursor.beginEditBlock();
    while (at >= 0) {
        const int start = int(at + shift);
        QTextCursor probe(&document);
        probe.setPosition(start + 1);
        const QTextCharFormat format = probe.charFormat();
        cursor.setPosition(start);
        cursor.setPosition(start + int(search.size()), QTextCursor::KeepAnchor);
        if (value.isEmpty())
            cursor.removeSelectedText();
        else
            cursor.insertText(value, format);
        shift += value.size() - search.size();
        ++count;
        at = raw.indexOf(search, at + search.size(), Qt::CaseInsensitive);
    }
    cursor.endEditBlock();
    return count;
}

} // namespace

int replaceInParagraphs(QTextDocument& document, const QString& search, const QString& value)
{
    if (!canMatchInParagraph(search))
        return 0;
    return replacePass(document, search, asParagraphText(value));
}

int replaceInParagraphs(QTextDocument& document, const QList<std::pair<QString, QString>>& replacements)
{
    int count = 0;
    for (const auto& [search, value] : replacements)
        count += replaceInParagraphs(document, search, value);
    return count;
}

} // namespace qvr
