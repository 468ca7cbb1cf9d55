#pragma once

#include <QByteArrayView>
#include <QString>

#include <memory>
#include <unordered_map>

class QStringDecoder;

namespace qvr {

// Decodes the 8-bit text of RTF documents (\'hh escapes and raw bytes) by Windows code
// page number. Code page 1252 is built in; others go through Qt's converters and fall
// back to 1252 when the platform lacks them.
class CodePageDecoder {
public:
    CodePageDecoder();
    ~CodePageDecoder();
    CodePageDecoder(const CodePageDecoder&) = delete;
    CodePageDecoder& operator=(const CodePageDecoder&) = delete;

    void decode(int codePage, QByteArrayView bytes, QString& out);

private:
    std::unordered_map<int, std::unique_ptr<QStringDecoder>> m_decoders;
};

// The code page an RTF \fcharset value implies, or 0 when it implies none.
int codePageForCharset(int charset);

// The cp1252 byte for `ch`, or 0 when cp1252 has no such character.
char cp1252Byte(char16_t ch);

} // namespace qvr
