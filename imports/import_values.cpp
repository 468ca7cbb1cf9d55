#include "imports/import_values.h"

#include "core/helpers/date_helpers.h"
#include "core/helpers/text_helpers.h"

#include <QStringList>

namespace qvr {

bool ImportNumber(const QString& text, Money* value)
{
    *value = Money();
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return true;
    bool digit = false;
    for (QChar c : trimmed) {
        if (c >= u'0' && c <= u'9') {
            digit = true;
            break;
        }
    }
    if (!digit)
        return false;
    Money parsed;
    if (!Money::parse(CleanImportValue(trimmed), &parsed))
        return false;
    *value = parsed;
    return true;
}

namespace {

bool allDigits(QStringView text)
{
    if (text.isEmpty())
        return false;
    for (QChar c : text) {
        if (c < u'0' || c > u'9')
            return false;
    }
    return true;
}

bool makeDate(int year, int month, int day, QDate* date)
{
    if (year < 1 || year > 9999)
        return false;
    const QDate d(year, month, day);
    if (!d.isValid())
        return false;
    *date = d;
    return true;
}

} // namespace

bool ImportDate(const QString& text, QDate* date, int currentYear)
{
    *date = QDate();
    QString t = text.trimmed();
    if (t.isEmpty())
        return true;
    if (t.contains(u'/') || t.contains(u'-')) {
        // Exports often carry a time of day after the date.
        const qsizetype blank = t.indexOf(u' ');
        if (blank > 0)
            t.truncate(blank);
        const QChar sep = t.contains(u'/') ? u'/' : u'-';
        const QStringList parts = t.split(sep);
        if (parts.size() != 3)
            return false;
        for (const QString& p : parts) {
            if (!allDigits(p))
                return false;
        }
        if (parts[0].size() == 4 && parts[1].size() <= 2 && parts[2].size() <= 2)
            return makeDate(parts[0].toInt(), parts[1].toInt(), parts[2].toInt(), date);
        if (parts[0].size() > 2 || parts[1].size() > 2 || (parts[2].size() != 2 && parts[2].size() != 4))
            return false;
        int year = parts[2].toInt();
        if (parts[2].size() == 2)
            year = ExpandTwoDigitYear(year, currentYear);
        return makeDate(year, parts[0].toInt(), parts[1].toInt(), date);
    }
    if (!allDigits(t))
        return false;
    if (t.size() == 8)
        return makeDate(t.left(4).toInt(), t.mid(4, 2).toInt(), t.right(2).toInt(), date);
    if (t.size() == 6)
        return makeDate(ExpandTwoDigitYear(t.left(2).toInt(), currentYear), t.mid(2, 2).toInt(), t.right(2).toInt(),
                        date);
    return false;
}

bool ImportOnOff(const QString& text, bool* value)
{
    const QString t = text.trimmed();
    *value = false;
    if (t.isEmpty())
        return true;
    const auto beginsWord = [&](const char* word) {
        return QString::fromLatin1(word).startsWith(t, Qt::CaseInsensitive);
    };
    if (beginsWord("True") || beginsWord("Yes") || t == u"1") {
        *value = true;
        return true;
    }
    return beginsWord("False") || beginsWord("No") || t == u"0";
}

bool ImportInteger(const QString& text, qint64* value)
{
    const QString t = text.trimmed();
    *value = 0;
    if (t.isEmpty())
        return true;
    bool ok = false;
    const qint64 v = t.toLongLong(&ok);
    if (ok)
        *value = v;
    return ok;
}

} // namespace qvr
