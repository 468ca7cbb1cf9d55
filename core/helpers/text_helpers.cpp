#include "core/helpers/text_helpers.h"

#include <QLoggingCategory>

#include <limits>

Q_LOGGING_CATEGORY(lcTextHelpers, "qvr.helpers")

namespace qvr {
namespace {

constexpr int kShortTextLimit = 255;

int hexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

struct NumberScan {
    qint64 value = 0;
    qsizetype end = 0;   // index after the last character that belonged
    bool digits = false; // at least one digit was read
    bool overflow = false;
};

// The common scanner of TextToInt and parseWholeNumber. The magnitude is capped just
// above the int range so that the sign can be applied without overflow.
NumberScan scanNumber(QStringView text)
{
    NumberScan scan;
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && (text[i] == u' ' || text[i] == u'\t'))
        ++i;
    bool negative = false;
    if (i < n && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    int base = 10;
    if (i < n && (text[i] == u'$' || text[i] == u'x' || text[i] == u'X')) {
        base = 16;
        ++i;
    } else if (i + 1 < n && text[i] == u'0' && (text[i + 1] == u'x' || text[i + 1] == u'X')) {
        base = 16;
        i += 2;
    }
    constexpr qint64 cap = qint64(std::numeric_limits<int>::max()) + 1;
    qint64 magnitude = 0;
    while (i < n) {
        const int d = hexDigit(text[i]);
        if (d < 0 || d >= base)
            break;
        scan.digits = true;
        magnitude = magnitude * base + d;
        if (magnitude > cap) {
            magnitude = cap;
            scan.overflow = true;
        }
        ++i;
    }
    scan.end = i;
    qint64 value = negative ? -magnitude : magnitude;
    if (value > std::numeric_limits<int>::max()) {
        value = std::numeric_limits<int>::max();
        scan.overflow = true;
    }
    scan.value = value;
    return scan;
}

} // namespace

int TextLength(QStringView text)
{
    return int(text.size());
}

QString LeftText(const QString& text, int count)
{
    return count <= 0 ? QString() : text.left(count);
}

QString RightText(const QString& text, int count)
{
    return count <= 0 ? QString() : text.right(count);
}

QString MidText(const QString& text, int position, int count)
{
    if (count <= 0)
        return {};
    if (position < 1)
        position = 1;
    if (position > text.size())
        return {};
    return text.mid(position - 1, count);
}

int PosOf(QStringView part, QStringView text)
{
    if (part.isEmpty())
        return 0;
    return int(text.indexOf(part)) + 1;
}

QString Spaces(int count)
{
    return count <= 0 ? QString() : QString(count, u' ');
}

QString FitToWidth(const QString& text, int width)
{
    if (width <= 0)
        return {};
    if (text.size() >= width)
        return text.left(width);
    return text + Spaces(width - int(text.size()));
}

QString IntToText(qint64 value)
{
    return QString::number(value);
}

int TextToInt(QStringView text)
{
    return int(scanNumber(text).value);
}

bool parseWholeNumber(QStringView text, int* value)
{
    const NumberScan scan = scanNumber(text);
    if (!scan.digits || scan.overflow || scan.end != text.size())
        return false;
    if (value)
        *value = int(scan.value);
    return true;
}

int FirstCharCode(QStringView text)
{
    return text.isEmpty() ? 0 : text.front().unicode();
}

QString ReplaceAll(const QString& searched, const QString& replacement, const QString& text, bool* ok)
{
    if (searched.isEmpty() || replacement.contains(searched)) {
        if (ok)
            *ok = false;
        qCWarning(lcTextHelpers) << "ReplaceAll would never finish replacing" << searched << "by" << replacement
                                 << "- replaced in one pass instead";
        if (searched.isEmpty())
            return text;
        return QString(text).replace(searched, replacement);
    }
    if (ok)
        *ok = true;
    QString result = text;
    // Nothing before the last replacement changed, so an occurrence created by it cannot
    // start earlier than searched.size() - 1 characters before it: resuming there is the
    // same as starting again from the beginning.
    qsizetype from = 0;
    for (;;) {
        const qsizetype at = result.indexOf(searched, from);
        if (at < 0)
            break;
        result.replace(at, searched.size(), replacement);
        from = qMax<qsizetype>(0, at - searched.size() + 1);
    }
    return result;
}

QString CleanImportValue(const QString& text)
{
    const QString trimmed = text.trimmed();
    QString result;
    bool negative = false;
    for (const QChar c : trimmed) {
        const char16_t u = c.unicode();
        if ((u >= u'0' && u <= u'9') || u == u'.')
            result += c;
        else if (u == u'(' || u == u')' || u == u'-')
            negative = true;
    }
    if (negative)
        result.prepend(u'-');
    if (result.isEmpty())
        result = QStringLiteral("0");
    return result;
}

QString TabField(const QString& text, int n)
{
    if (n < 1)
        return {};
    const QStringView limited = QStringView(text).left(kShortTextLimit);
    int field = 1;
    qsizetype start = 0;
    while (field < n) {
        const qsizetype tab = limited.indexOf(u'\t', start);
        if (tab < 0)
            return {};
        start = tab + 1;
        ++field;
    }
    const qsizetype tab = limited.indexOf(u'\t', start);
    return (tab < 0 ? limited.mid(start) : limited.mid(start, tab - start)).toString();
}

} // namespace qvr
