#pragma once

#include <QByteArray>

class QTextDocument;

namespace qvr {

// The document as RTF 1.x in plain ASCII: non-ASCII characters as \u escapes with a
// cp1252 or "?" fallback, pictures as PNG (JPEG pictures that were read as JPEG stay
// JPEG), hyperlinks as HYPERLINK fields, and the document's page settings.
QByteArray writeRtf(const QTextDocument& document);

} // namespace qvr
