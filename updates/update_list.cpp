/*
 * Turns the update server's text reply into an UpdateList and supplies the version comparison, the
 * archive name check and the size text that go with it. UpdateListText restores the line breaks,
 * ParseUpdateList reads the result, and UnlistedArchiveName then checks the names, which the
 * parser takes over unchecked.
 */
#include "updates/update_list.h"

#include <QLocale>
#include <QRegularExpression>

namespace qvr {

double VersionNumber(const QString& version)
{
    QString digits;
    for (QChar c : version) {
        if (c.isDigit() || c == u'.')
            digits += c;
    }
    // "7.5.1" reads as far as it is a number: 7.5.
    const qsizetype second = digits.indexOf(u'.', digits.indexOf(u'.') + 1);
    if (digits.indexOf(u'.') >= 0 && second > 0)
        digits.truncate(second);
    return digits.toDouble();
}

// 7.5 and 7.50 both become 7500. Differences that vanish when rounded to thousandths do not count
// as newer.
bool IsNewerVersion(const QString& installed, const QString& server)
{
    // Compared in thousandths, so that 7.5 and 7.50 are one number.
    return qRound64(VersionNumber(installed) * 1000) < qRound64(VersionNumber(server) * 1000);
}

qint64 UpdateList::totalKb() const
{
    qint64 total = 0;
    for (const UpdateArchive& a : archives)
        total += a.sizeKb;
    return total;
}

const QStringList& AllowedArchiveNames()
{
    static const QStringList names{QStringLiteral("EXE.ZIP"), QStringLiteral("DATA.ZIP"),
                                   QStringLiteral("STARTFILE.ZIP"), QStringLiteral("IMPORT.ZIP")};
    return names;
}

QString UpdateListText(const QString& reply)
{
    QString text = reply;
    text.replace(QLatin1String("CRLF;"), QLatin1String("\n"));
    return text;
}

UpdateList ParseUpdateList(const QString& text)
{
    // Only [FILE LIST] counts; keys without letter case, values trimmed.
    QHash<QString, QString> values;
    bool inList = false;
    for (QString line : text.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")))) {
        line = line.trimmed();
        if (line.startsWith(u'[')) {
            // Any other section header switches reading off again; for "[FILE LIST]" the bracket
            // is at 10, so mid(1, 9) gives the bare name.
            inList = line.mid(1, line.indexOf(u']') - 1).trimmed().compare(u"FILE LIST", Qt::CaseInsensitive) == 0;
            continue;
        }
        const qsizetype eq = line.indexOf(u'=');
        if (!inList || eq <= 0)
            continue;
        const QString key = line.left(eq).trimmed().toUpper();
        // The first of several equal keys wins.
        if (!values.contains(key))
            values.insert(key, line.mid(eq + 1).trimmed());
    }

    UpdateList list;
    if (values.contains(QStringLiteral("VERSION")) && !values.value(QStringLiteral("VERSION")).isEmpty()) {
        list.hasVersion = true;
        list.version = values.value(QStringLiteral("VERSION"));
    }
    struct Category {
        const char* key;
        const char* label;
        UpdateTarget target;
    };
    static const Category categories[] = {
        {"EXE", "Programs & Documentation", UpdateTarget::ProgramFolder},
        {"DATA", "System Data Files", UpdateTarget::DataFolder},
        {"STARTFILE", "Appeal Letter Templates", UpdateTarget::StartFiles},
        {"IMPORT", "Import/Export Configuration", UpdateTarget::ImportExport},
    };
    for (const Category& c : categories) {
        const QString key = QString::fromLatin1(c.key);
        // FILE_EXE=EXE.ZIP with FILE_EXES=1200 gives an archive named EXE.ZIP of 1200 KB. A
        // missing size, or one that is not a number, counts as 0.
        const QString name = values.value(QStringLiteral("FILE_") + key);
        const QString size = values.value(QStringLiteral("FILE_") + key + u'S');
        // The letter templates take part by their size entry, the others by their name.
        const bool takesPart = key == QLatin1String("STARTFILE") ? !size.isEmpty() : !name.isEmpty();
        if (!takesPart)
            continue;
        list.archives.append({key, QString::fromUtf8(c.label), name, size.isEmpty() ? 0 : size.toLongLong(), c.target});
    }
    return list;
}

QString UnlistedArchiveName(const UpdateList& list)
{
    for (const UpdateArchive& a : list.archives) {
        // A category without a name has nothing to fetch.
        if (!a.name.isEmpty() && !AllowedArchiveNames().contains(a.name, Qt::CaseInsensitive))
            return a.name;
    }
    return {};
}

QString TotalSizeText(qint64 totalKb)
{
    const QLocale c = QLocale::c();
    if (totalKb > 10000) {
        // "#.##": at most two decimals, no trailing zeros.
        QString mb = c.toString(double(totalKb) / 1024.0, 'f', 2);
        // The text has two decimals at this point, so the zeros end at the point at the latest:
        // 10240 KB goes from "10.00" to "10." and then "10".
        while (mb.endsWith(u'0'))
            mb.chop(1);
        if (mb.endsWith(u'.'))
            mb.chop(1);
        return mb + QStringLiteral(" MB");
    }
    // The C locale leaves out group separators by default; clearing its options brings them back,
    // so 9500 reads "9,500 KB".
    QLocale grouped = c;
    grouped.setNumberOptions({});
    return grouped.toString(totalKb) + QStringLiteral(" KB");
}

} // namespace qvr
