#include "richtext/rtf_plain_text.h"

#include "richtext/rtf_reader.h"
#include "richtext/rtf_writer.h"

#include <QTextCursor>
#include <QTextDocument>

namespace qvr {

QByteArray plainTextToRtf(const QString& text, const QString& fontFamily, double pointSize)
{
    QTextDocument document;
    QFont font(fontFamily);
    font.setPointSizeF(pointSize);
    document.setDefaultFont(font);
    QTextCharFormat format;
    format.setFontFamilies(QStringList{fontFamily});
    format.setFontPointSize(pointSize);
    QTextCursor cursor(&document);
    cursor.setBlockCharFormat(format);
    QString normalised = text;
    normalised.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    cursor.insertText(normalised, format);
    return writeRtf(document);
}

QString rtfToPlainText(const QByteArray& rtf)
{
    if (!looksLikeRtf(rtf))
        return QString::fromUtf8(rtf);
    QTextDocument document;
    readRtf(rtf, document);
    QString text = document.toPlainText();
    text.remove(QChar::ObjectReplacementCharacter);
    return text;
}

} // namespace qvr
