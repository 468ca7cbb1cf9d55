#pragma once

#include "richtext/document_properties.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

class QTextDocument;

namespace qvr {

struct RtfReadResult {
    // False only when the data is not RTF at all; damaged RTF is read as far as it
    // makes sense and the repairs are listed in `warnings`.
    bool ok = false;
    QString error;
    QStringList warnings;
    PageSettings page;
    bool hasPageSettings = false; // the RTF named a paper size or a margin
};

// Qt lays a paragraph out as a whole, again at every key typed into it: a paragraph of
// megabytes (a pasted log) takes minutes and gigabytes. The reader splits longer ones and
// says so in its warnings.
inline constexpr qsizetype kMaxParagraphChars = 20000;

// True when the data starts (after blanks) like an RTF document.
bool looksLikeRtf(QByteArrayView data);

// Replaces the document's content with the RTF's. Page settings and picture sources are
// stored with the document (document_properties.h). Any input is safe: the work is linear
// in its size, group nesting is capped, binary junk is dropped and no paragraph is longer
// than kMaxParagraphChars.
RtfReadResult readRtf(QByteArrayView rtf, QTextDocument& document);

} // namespace qvr
