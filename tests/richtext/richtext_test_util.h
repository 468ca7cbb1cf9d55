/*
 * Helpers for the rich text tests: they turn a QTextDocument into plain strings that gtest can
 * compare and print, find fixtures on disk, and run LibreOffice as a second reader of the same
 * files. describeDocument and describeRuns both walk the blocks and pass character formats to
 * describeCharFormat, so they agree on which properties count. Lengths go through twipsText, which
 * rounds away noise from the pixel conversion. The functions are inline and keep no state between
 * calls.
 */
#pragma once

#include "richtext/document_properties.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>

#include <cmath>
#include <ostream>

// gtest prints QString (and lists of them) as text rather than as bytes.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace qvr::test {

inline QString letterFixturePath(const QString& name)
{
    return QStringLiteral(QVR_TEST_SOURCE_DIR "/richtext/fixtures/") + name;
}

inline QByteArray readLetterFixture(const QString& name)
{
    QFile file(letterFixturePath(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline QString twipsText(double pixels)
{
    // Rounding to whole twips lets 719.9999 and 720 compare equal after a trip through pixels.
    return QString::number(std::lround(pixels * kTwipsPerPixel));
}

// Family and size as shown: a format without them takes the document's default font.
inline QString describeCharFormat(const QTextCharFormat& f, const QFont& defaultFont)
{
    QStringList parts;
    // resolve() fills in just the attributes the format leaves unset, so a run that names the
    // default font and one that names none read alike.
    const QFont font = f.font().resolve(defaultFont);
    parts << (font.families().isEmpty() ? font.family() : font.families().constFirst())
          << QString::number(font.pointSizeF());
    if (f.fontWeight() >= QFont::DemiBold)
        parts << QStringLiteral("bold");
    if (f.fontItalic())
        parts << QStringLiteral("italic");
    if (f.underlineStyle() != QTextCharFormat::NoUnderline)
        parts << QStringLiteral("underline%1").arg(int(f.underlineStyle()));
    if (f.fontStrikeOut())
        parts << QStringLiteral("strike");
    if (f.verticalAlignment() != QTextCharFormat::AlignNormal)
        parts << QStringLiteral("valign%1").arg(int(f.verticalAlignment()));
    // NoBrush means that no colour was set, which stays distinct from a colour set to black: that
    // one gives fg#000000.
    if (f.foreground().style() != Qt::NoBrush)
        parts << QStringLiteral("fg") + f.foreground().color().name();
    if (f.background().style() != Qt::NoBrush)
        parts << QStringLiteral("bg") + f.background().color().name();
    if (f.isAnchor())
        parts << QStringLiteral("href=") + f.anchorHref();
    if (f.isImageFormat()) {
        const QTextImageFormat image = f.toImageFormat();
        // The resource name is left out, so documents that name the same picture differently still
        // compare equal.
        parts << QStringLiteral("image %1x%2").arg(twipsText(image.width()), twipsText(image.height()));
    }
    return parts.join(u' ');
}

// One line per paragraph with its layout and every run's text and format: two documents
// that describe alike look alike.
inline QStringList describeDocument(const QTextDocument& document)
{
    QStringList lines;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        QString line;
        const QTextCursor cursor(block);
        if (const QTextTable* table = cursor.currentTable()) {
            // For a merged cell, cellAt() returns the whole cell, so the line names its top left
            // position and its spans.
            const QTextTableCell cell = table->cellAt(block.position());
            line += QStringLiteral("cell(%1,%2 %3x%4) ")
                        .arg(cell.row())
                        .arg(cell.column())
                        .arg(cell.rowSpan())
                        .arg(cell.columnSpan());
        }
        const QTextBlockFormat f = block.blockFormat();
        // The first arg() fills %1, the five-string arg() fills %2 to %6 in one pass, and the
        // later calls take the lowest number still open, so the order here must follow the
        // numbers.
        line += QStringLiteral("align%1 li%2 ri%3 fi%4 sb%5 sa%6 lh%7:%8 pb%9 tabs")
                    .arg(int(f.alignment() & Qt::AlignHorizontal_Mask))
                    .arg(twipsText(f.leftMargin()), twipsText(f.rightMargin()), twipsText(f.textIndent()),
                         twipsText(f.topMargin()), twipsText(f.bottomMargin()))
                    .arg(f.lineHeightType())
                    .arg(std::lround(f.lineHeight()))
                    .arg(int(f.pageBreakPolicy()));
        for (const QTextOption::Tab& tab : f.tabPositions())
            line += QStringLiteral(" %1@%2").arg(int(tab.type)).arg(twipsText(tab.position));
        line += QStringLiteral(" mark{%1}").arg(describeCharFormat(block.charFormat(), document.defaultFont()));
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            // Both strings go in with one arg() call: document text that contains %1 or %2 is then
            // not taken for a placeholder.
            line += QStringLiteral(" [%1|%2]")
                        .arg(describeCharFormat(fragment.charFormat(), document.defaultFont()), fragment.text());
        }
        lines << line;
    }
    return lines;
}

// One line per paragraph with its text and the character format of each run and of its
// mark, runs of equal format joined: what a round trip through RTF must keep.
inline QStringList describeRuns(const QTextDocument& document)
{
    QStringList lines;
    const QFont defaultFont = document.defaultFont();
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        QString line = QStringLiteral("mark{%1}").arg(describeCharFormat(block.charFormat(), defaultFont));
        QString format;
        QString text;
        // Must run before format is overwritten, because it labels the collected text with the old
        // format. With nothing collected it adds nothing, which covers the first run and empty
        // paragraphs.
        const auto flush = [&] {
            if (!text.isEmpty())
                line += QStringLiteral(" [%1|%2]").arg(format, text);
            text.clear();
        };
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QString described = describeCharFormat(fragment.charFormat(), defaultFont);
            // Adjacent fragments may differ in a property that the description leaves out; they
            // then collect into one run.
            if (described != format)
                flush();
            format = described;
            text += fragment.text();
            if (fragment.charFormat().isImageFormat())
                flush(); // each picture on its own, however the fragments fall
        }
        flush();
        lines << line;
    }
    return lines;
}

inline int imageCount(const QTextDocument& document)
{
    int count = 0;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            // Neighbouring pictures of equal format share a fragment with one placeholder
            // character each, so the length is added: the same logo twice in a row counts 2.
            if (it.fragment().charFormat().isImageFormat())
                count += int(it.fragment().length());
        }
    }
    return count;
}

// Looks at direct children of the root frame, so a table nested in a cell is not listed. The
// document keeps ownership of the tables.
inline QList<QTextTable*> tables(const QTextDocument& document)
{
    QList<QTextTable*> result;
    for (QTextFrame* frame : document.rootFrame()->childFrames()) {
        if (auto* table = qobject_cast<QTextTable*>(frame))
            result << table;
    }
    return result;
}

inline QStringList cellTexts(const QTextTable& table)
{
    QStringList texts;
    for (int r = 0; r < table.rows(); ++r) {
        for (int c = 0; c < table.columns(); ++c) {
            const QTextTableCell cell = table.cellAt(r, c);
            // A merged cell answers for each grid position it covers; it is taken at its top left
            // one. A 4 by 3 table with one cell spanning two columns gives 11 texts.
            if (cell.row() != r || cell.column() != c)
                continue;
            QTextCursor cursor = cell.firstCursorPosition();
            cursor.setPosition(cell.lastCursorPosition().position(), QTextCursor::KeepAnchor);
            texts << cursor.selectedText();
        }
    }
    return texts;
}

// Text as a comparison sees it: lines without trailing blanks, empty lines dropped
// (word processors differ in how many they put around tables and pictures).
inline QString normalisedText(QString text)
{
    text.remove(QChar::ObjectReplacementCharacter);
    text.remove(QChar(0xFEFF));
    // LibreOffice's text export puts a blank, not a tab, after a list label.
    text.replace(QStringLiteral("\u2022\t"), QStringLiteral("\u2022 "));
    text.replace(QChar::LineSeparator, u'\n')
        .replace(QChar::Nbsp, u' ')
        .replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QStringList lines;
    for (const QString& line : text.split(u'\n')) {
        // Blanks go from both ends, so indentation is not compared, while blanks inside a line
        // still count.
        const QString trimmed = line.trimmed();
        if (!trimmed.isEmpty())
            lines << trimmed;
    }
    return lines.join(u'\n');
}

inline QString sofficeProgram()
{
    return QStandardPaths::findExecutable(QStringLiteral("soffice"));
}

// Converts the files with LibreOffice in one call (a call costs seconds) into outDir.
inline bool convertWithSoffice(const QStringList& files, const QString& format, const QString& outDir, QString* error)
{
    // A profile of its own keeps the run apart from the user's LibreOffice settings and from an
    // instance that is already open.
    QDir profile(outDir + QStringLiteral("/profile"));
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(sofficeProgram(),
                  QStringList{QStringLiteral("--headless"),
                              QStringLiteral("-env:UserInstallation=file://") + profile.absolutePath(),
                              QStringLiteral("--convert-to"), format, QStringLiteral("--outdir"), outDir} +
                      files);
    // Fails after three minutes or when the program did not start; error must not be null, as it
    // receives the merged output.
    if (!process.waitForFinished(180000) || process.exitCode() != 0) {
        *error = QString::fromLocal8Bit(process.readAll());
        process.kill();
        return false;
    }
    return true;
}

inline QString readText(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace qvr::test
