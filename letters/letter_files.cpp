#include "letters/letter_files.h"

#include "core/storage/table.h"
#include "letters/account_letters.h"
#include "richtext/document_properties.h"
#include "richtext/rtf_plain_text.h"
#include "richtext/rtf_reader.h"
#include "richtext/rtf_writer.h"

#include <QDir>
#include <QSaveFile>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>

namespace qvr {

namespace {

bool saveWhole(const QString& path, const QByteArray& bytes, QString* error)
{
    QSaveFile f(path);
    if (f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size() && f.commit())
        return true;
    *error = QStringLiteral("%1 cannot be written.").arg(QDir::toNativeSeparators(path));
    return false;
}

// The letter with the configuration's header and footer, on the configuration's margins.
void composeFromConfiguration(Table& letters, Table& configuration, QTextDocument* document)
{
    const QByteArray rtf = ComposeLetter(configuration["HEADER"].asString(), letters["LETTER"].asString(),
                                         configuration["FOOTER"].asString());
    readRtf(rtf, *document);
    PageSettings page = pageSettings(*document);
    const auto twips = [&configuration](const char* field, int fallback) {
        const double inches = configuration[QString::fromLatin1(field)].asFloat();
        return inches > 0 ? int(inches * kTwipsPerInch + 0.5) : fallback;
    };
    page.marginLeft = twips("MARGINL", page.marginLeft);
    page.marginRight = twips("MARGINR", page.marginRight);
    page.marginTop = twips("MARGINT", page.marginTop);
    page.marginBottom = twips("MARGINB", page.marginBottom);
    setPageSettings(*document, page);
}

// The fields in double quotes (a quote inside doubled), separated by semicolons, with
// `emptyFields` empty ones after them.
QString quotedLine(const QStringList& fields, int emptyFields)
{
    QStringList cells;
    for (QString v : fields) {
        v.replace(u'"', QStringLiteral("\"\""));
        cells << u'"' + v + u'"';
    }
    for (int i = 0; i < emptyFields; ++i)
        cells << QStringLiteral("\"\"");
    return cells.join(u';');
}

} // namespace

bool WriteLetterFiles(Table& letters, Table& configuration, int fromId, int toId, const QString& folder,
                      int* written, QString* error)
{
    *written = 0;
    letters.setIndexName(QStringLiteral("LETTERID"));
    for (bool more = letters.first(); more; more = letters.next()) {
        const int id = int(letters["LETTERID"].asInteger());
        if (id < fromId || (toId > 0 && id > toId))
            continue;
        QTextDocument document;
        composeFromConfiguration(letters, configuration, &document);
        if (!saveWhole(QDir(folder).filePath(QString::number(id) + QStringLiteral(".RTF")), writeRtf(document),
                       error))
            return false;
        ++*written;
    }
    return true;
}

bool WriteStateLetterFile(Table& letters, Table& categories, Table& configuration, const QString& state,
                          const QString& documentPath, const QString& contentsPath, QStringList* listed,
                          QString* error)
{
    listed->clear();
    const QString wanted = state.trimmed().toUpper();
    letters.setIndexName(QStringLiteral("CATSUBLET"));
    categories.setIndexName(QStringLiteral("CATIDENT"));
    QTextDocument collected;
    QTextCursor end(&collected);
    bool firstLetter = true;
    for (bool more = letters.first(); more; more = letters.next()) {
        const QString type = letters["LETTERTYPE"].asString().trimmed().toUpper();
        if (!wanted.isEmpty() && type != wanted && type != u"FED")
            continue;
        QTextDocument one;
        composeFromConfiguration(letters, configuration, &one);
        if (firstLetter)
            setPageSettings(collected, pageSettings(one));
        end.movePosition(QTextCursor::End);
        if (!firstLetter) {
            // Each letter starts a page of its own.
            QTextBlockFormat breakBefore;
            breakBefore.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
            end.insertBlock(breakBefore);
        }
        end.insertFragment(QTextDocumentFragment(&one));
        firstLetter = false;
        const QString category = categories.findKey({letters["CATIDENT"].asString()})
                                     ? categories["CATDESC"].asString().trimmed()
                                     : letters["CATIDENT"].asString();
        listed->append(QStringLiteral("Category: ") + category + QStringLiteral("   Letter: ") +
                       letters["LETTERNAME"].asString());
    }
    return saveWhole(documentPath, writeRtf(collected), error) &&
           saveWhole(contentsPath, plainTextToRtf(listed->join(u'\n')), error);
}

bool WriteLibraryImportFiles(Table& letters, Table& subcategories, Table& categories, const QString& folder,
                             QStringList* lines, QString* error)
{
    // Record order: the order the rows were added in.
    letters.setIndexName(QString());
    subcategories.setIndexName(QString());
    categories.setIndexName(QStringLiteral("CATIDENT"));
    QStringList letterLines;
    for (bool more = letters.first(); more; more = letters.next()) {
        letterLines << quotedLine({letters["LETTERID"].asString().trimmed(), letters["CATIDENT"].asString(),
                                   letters["SUBIDENT"].asString(), letters["LETTERNAME"].asString(),
                                   letters["LETTERTYPE"].asString().trimmed()},
                                  5);
    }
    QStringList subLines;
    int running = 0;
    for (bool more = subcategories.first(); more; more = subcategories.next()) {
        const QString category = categories.findKey({subcategories["CATIDENT"].asString()})
                                     ? categories["CATDESC"].asString().trimmed()
                                     : QString();
        subLines << quotedLine({QString::number(++running), subcategories["CATIDENT"].asString(),
                                subcategories["SUBIDENT"].asString(), category,
                                subcategories["SUBCATDESC"].asString()},
                               4);
    }
    const auto text = [](const QStringList& l) { return (l.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8(); };
    if (!saveWhole(QDir(folder).filePath(QStringLiteral("MasterLetters.txt")), text(letterLines), error) ||
        !saveWhole(QDir(folder).filePath(QStringLiteral("SubCategory.txt")), text(subLines), error))
        return false;
    *lines << letterLines << subLines;
    return true;
}

} // namespace qvr
