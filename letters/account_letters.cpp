#include "letters/account_letters.h"

#include "core/helpers/date_helpers.h"
#include "core/storage/table.h"
#include "letters/letter_editing.h"
#include "letters/merge_keywords.h"
#include "richtext/document_properties.h"
#include "richtext/rtf_reader.h"
#include "richtext/rtf_writer.h"

#include <QImage>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QUrl>

namespace qvr {

bool LetterSettingsFromConfig = true;

namespace {

// Leaves `accountGroups` on the group; false when there is none of that name.
bool findGroup(Table& accountGroups, const QString& groupName)
{
    if (!accountGroups.isOpen())
        return false;
    accountGroups.setIndexName(QStringLiteral("ACTGRPNAME"));
    return !groupName.isEmpty() && accountGroups.findKey({groupName});
}

void readPart(const QString& text, QTextDocument& document)
{
    const QByteArray data = text.toUtf8();
    if (looksLikeRtf(data))
        readRtf(data, document);
    else
        document.setPlainText(text);
}

// Appends `source` at the end of `target`, its pictures with it.
void appendDocument(QTextDocument& target, const QTextDocument& source)
{
    copyImageResources(source, target);
    QTextCursor end(&target);
    end.movePosition(QTextCursor::End);
    end.insertFragment(QTextDocumentFragment(&source));
}

} // namespace

void SetDefaultLetter(Table& accountGroups, Table& configuration, const QString& groupName)
{
    const bool found = findGroup(accountGroups, groupName);
    LetterSettingsFromConfig = !found || accountGroups["DEFLETTER"].asBoolean();
    UseConfigProvider = !found || accountGroups["DEFPROVIDE"].asBoolean();
    Table& source = LetterSettingsFromConfig ? configuration : accountGroups;
    if (!source.isOpen() || source.isEmpty())
        return;
    NewLetterMargins.left = source["MARGINL"].asFloat();
    NewLetterMargins.right = source["MARGINR"].asFloat();
    NewLetterMargins.top = source["MARGINT"].asFloat();
    NewLetterMargins.bottom = source["MARGINB"].asFloat();
}

LetterFrame CurrentLetterFrame(Table& accountGroups, Table& configuration, const QString& groupName)
{
    Table* source = &configuration;
    if (!LetterSettingsFromConfig) {
        const bool onGroup =
            accountGroups.isOpen() && !accountGroups.isEmpty() && accountGroups["ACTGRPNAME"].asString() == groupName;
        if (onGroup || findGroup(accountGroups, groupName))
            source = &accountGroups;
    }
    if (!source->isOpen() || source->isEmpty())
        return {};
    return {(*source)["HEADER"].asString(), (*source)["FOOTER"].asString()};
}

QByteArray ComposeLetter(const QString& header, const QString& letterTemplate, const QString& footer)
{
    QTextDocument document;
    readPart(header, document);
    QTextCursor end(&document);
    end.movePosition(QTextCursor::End);
    end.insertBlock();
    {
        QTextDocument part;
        readPart(letterTemplate, part);
        appendDocument(document, part);
    }
    end.movePosition(QTextCursor::End);
    end.insertBlock();
    {
        QTextDocument part;
        readPart(footer, part);
        appendDocument(document, part);
    }
    return writeRtf(document);
}

bool AddAccountLetter(Table& letters, const NewAccountLetter& letter, QString* error)
{
    const bool stored = letters.append() && letters["ACTGRPORD"].setValue(letter.groupNo) &&
                        letters["ACTNUMBER"].setValue(letter.accountNo) &&
                        letters["DESC"].setValue(letter.description) && letters["CATIDENT"].setValue(letter.catIdent) &&
                        letters["SUBIDENT"].setValue(letter.subIdent) &&
                        letters["LETTERNAME"].setValue(letter.letterName) && letters["DATECREATE"].setValue(Today()) &&
                        letters["LETTER"].setValue(QString::fromLatin1(letter.document)) && letters.post();
    if (!stored) {
        if (error)
            *error = letters.lastError();
        letters.cancel();
    }
    return stored;
}

bool RecordLetterPrint(Table& letters, QString* error)
{
    const QDate today = Today();
    const bool stored =
        letters.isOpen() && !letters.isEmpty() && letters.edit() && letters["DATELPRINT"].setValue(today) &&
        (!letters["DATEFPRINT"].asDate().isNull() || letters["DATEFPRINT"].setValue(today)) && letters.post();
    if (!stored) {
        if (error)
            *error = letters.lastError();
        if (letters.state() == Table::State::Edit)
            letters.cancel();
    }
    return stored;
}

bool ExtractLetterLabel(const QString& plainText, LetterLabel* label)
{
    QString text = plainText;
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    for (QChar separator : {QChar(u'\r'), QChar(QChar::ParagraphSeparator), QChar(QChar::LineSeparator), QChar(u'\v')})
        text.replace(separator, u'\n');
    const int at = text.indexOf(QLatin1String("Attn:"), 0, Qt::CaseInsensitive);
    if (at < 0)
        return false;
    const int lineStart = text.lastIndexOf(u'\n', at) + 1;
    const QStringList lines = text.mid(lineStart).split(u'\n');
    const auto line = [&lines](int i) { return i < lines.size() ? lines[i] : QString(); };
    // What follows the marker: an indented "Attn:" loses its indent along with it.
    label->contact = lines[0].mid(at - lineStart + 5).left(240).trimmed();
    label->name = line(1);
    QString address = line(2).trimmed();
    for (int i = 3; i <= 4; ++i) {
        const QString more = line(i).trimmed();
        if (!more.isEmpty())
            address += u'\n' + more;
    }
    label->address = address;
    return true;
}

bool QueueLetterLabel(Table& labels, const LetterLabel& label, QString* error)
{
    const bool stored = labels.append() && labels["CONTACT"].setValue(label.contact) &&
                        labels["NAME"].setValue(label.name) && labels["ADDRESS"].setValue(label.address) &&
                        labels["INCLUDE"].setValue(true) && labels.post();
    if (!stored) {
        if (error)
            *error = labels.lastError();
        labels.cancel();
    }
    return stored;
}

} // namespace qvr
