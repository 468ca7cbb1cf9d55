#pragma once

#include <QByteArray>
#include <QString>

namespace qvr {

// Plain text as RTF: each line a paragraph, in the given font (the editor's default
// when empty) and size.
QByteArray plainTextToRtf(const QString& text, const QString& fontFamily = QStringLiteral("Arial"),
                          double pointSize = 11);

// The text of an RTF document, paragraphs and line breaks as "\n", table cells one per
// line, pictures left out. Text that is not RTF comes back as it is (memo fields may
// hold plain text).
QString rtfToPlainText(const QByteArray& rtf);

} // namespace qvr
