// Reads, writes and merges a 20-page letter with pictures and prints the times; then reads
// hostile input and says whether each stays within its bound (exit code 1 when one does not).
//   rtf_bench [iterations]
#include "richtext/ui/rich_text_box.h"
#include "richtext/rtf_plain_text.h"
#include "richtext/rtf_reader.h"
#include "richtext/rtf_writer.h"
#include "richtext/text_merge.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Markers are numbered 1 to 76 in the letter, and main() builds one search pair for each of the
// same numbers, so every marker has a pass. The result line "merge, 76 passes" holds the number as
// plain text and has to be changed along with this.
constexpr int kKeywords = 76;

QString keyword(int number)
{
    // Pads to two digits: 7 gives "Merge Keyword 07". The letter and the search list both take
    // their text from here, which is what makes them match character for character.
    return QStringLiteral("Merge Keyword %1").arg(number, 2, 10, QLatin1Char('0'));
}

QImage picture(int width, int height, QColor colour)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    QPainter painter(&image);
    // Bars 6 pixels wide start every 8 pixels, at a height that wraps round. In the 240 x 80 logo
    // the bar at i = 8 starts at y = 56 and is 26 high, so the painter clips its last two rows.
    for (int i = 0; i < width; i += 8)
        painter.fillRect(i, (i * 7) % height, 6, height / 3, colour.darker(150 + i % 50));
    return image;
}

// About 20 printed pages: each page a logo, a heading, three paragraphs of mixed runs
// with markers, and every fourth page a table.
QByteArray makeLetter()
{
    QTextDocument doc;
    QTextCursor cursor(&doc);
    // The returned name is what the image formats below refer to, so one logo serves all twenty
    // pages.
    const QString logo = qvr::addImageResource(doc, picture(240, 80, QColor(30, 90, 170)));
    const QString photo = qvr::addImageResource(doc, picture(400, 300, QColor(160, 60, 40)));
    QTextCharFormat body;
    body.setFontFamilies({QStringLiteral("Liberation Serif")});
    body.setFontPointSize(11);
    // Each format starts as a copy, so family and size carry over; heading is copied from bold and
    // is therefore bold as well, at 16 points.
    QTextCharFormat bold = body;
    bold.setFontWeight(QFont::Bold);
    QTextCharFormat italic = body;
    italic.setFontItalic(true);
    QTextCharFormat heading = bold;
    heading.setFontPointSize(16);
    heading.setForeground(QColor(20, 40, 120));
    QTextBlockFormat justified;
    justified.setAlignment(Qt::AlignJustify);
    justified.setBottomMargin(8);
    const QString filler =
        QStringLiteral("The services billed on this claim were medically necessary, documented in the enclosed records "
                       "and provided according to the payer's published guidelines; we ask for a full review. ");
    // Runs on through paragraphs and tables: 20 pages x 9 markers plus 5 tables x 12 cells is 240.
    // Modulo 76 that uses keywords 1 to 12 four times and the others three times.
    int marker = 0;
    for (int page = 0; page < 20; ++page) {
        QTextBlockFormat top;
        top.setAlignment(Qt::AlignHCenter);
        if (page > 0)
            top.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
        // The first page takes no forced break, which would leave an empty page ahead of the
        // letter.
        cursor.insertBlock(top, heading);
        QTextImageFormat image;
        image.setName(logo);
        image.setWidth(120);
        image.setHeight(40);
        cursor.insertImage(image);
        cursor.insertText(QStringLiteral(" Appeal, page %1").arg(page + 1), heading);
        for (int p = 0; p < 3; ++p) {
            cursor.insertBlock(justified, body);
            for (int s = 0; s < 3; ++s) {
                cursor.insertText(filler, body);
                cursor.insertText(QStringLiteral("Account [~%1~] ").arg(keyword(marker++ % kKeywords + 1)), bold);
                cursor.insertText(QStringLiteral("as noted "), italic);
            }
        }
        if (page % 4 == 0) {
            QTextTable* table = cursor.insertTable(4, 3);
            for (int r = 0; r < 4; ++r) {
                for (int c = 0; c < 3; ++c)
                    table->cellAt(r, c).firstCursorPosition().insertText(
                        QStringLiteral("[~%1~] %2").arg(keyword(marker++ % kKeywords + 1)).arg(r * 3 + c), body);
            }
            // insertTable() leaves the cursor inside the first cell. Without this step past the
            // table's end, the next blocks would be inserted into that cell.
            cursor.setPosition(table->lastPosition() + 1);
        }
        // True for pages 3, 10 and 17, counted from 0, so the photo appears three times.
        if (page % 7 == 3) {
            QTextImageFormat large;
            large.setName(photo);
            large.setWidth(200);
            large.setHeight(150);
            cursor.insertBlock(top, body);
            cursor.insertImage(large);
        }
    }
    return qvr::writeRtf(doc);
}

// About 300 KB: one link field whose instruction is half the file, then thousands of
// result groups. Reading must stay linear in the size, however the field is built.
QByteArray makeLongLinkField()
{
    QByteArray rtf("{\\rtf1\\ansi {\\field{\\*\\fldinst HYPERLINK \"https://example.org/");
    rtf += QByteArray(150000, 'x');
    rtf += "\"}";
    for (int i = 0; i < 15000; ++i)
        rtf += "{\\fldrslt r}";
    // Closes the field group and then the document; all 15,000 result groups lie inside the one
    // field.
    rtf += "}}";
    return rtf;
}

// One paragraph of `bytes` bytes of words, as a note pasted from a log file might be.
QByteArray makeOneParagraph(qsizetype bytes)
{
    QByteArray rtf("{\\rtf1\\ansi ");
    const QByteArray word("claim denied again ");
    // The loop stops at the first size that reaches `bytes`, so it overshoots by at most 18 of the
    // word's 19 bytes. The reserve covers that and the closing brace without a reallocation.
    rtf.reserve(bytes + word.size() + 8);
    while (rtf.size() < bytes)
        rtf += word;
    rtf += "}";
    return rtf;
}

// Collects one time per iteration, given in nanoseconds and kept in milliseconds. Both results
// need at least one entry.
struct Figures {
    std::vector<double> ms;
    void add(qint64 ns) { ms.push_back(ns / 1e6); }
    double median()
    {
        // Sorts in place and takes the upper middle for an even count: with 20 entries, ms[10] is
        // the eleventh smallest.
        std::sort(ms.begin(), ms.end());
        return ms[ms.size() / 2];
    }
    double worst() { return *std::max_element(ms.begin(), ms.end()); }
};

} // namespace

int main(int argc, char** argv)
{
    // Qt chooses its platform plugin while QApplication is constructed, so this has to come first.
    // An unset or empty variable becomes "offscreen", which needs no display.
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    // atoi() gives 0 for text that is not a number, and the lower limit of 1 keeps the medians and
    // the page count below from having nothing to work on.
    const int iterations = argc > 1 ? std::max(1, atoi(argv[1])) : 20;
    const QByteArray letter = makeLetter();

    // Built once, outside the loop, so that making the strings is not counted as merge time.
    QList<std::pair<QString, QString>> passes;
    for (int k = 1; k <= kKeywords; ++k)
        passes.append({QStringLiteral("[~%1~]").arg(keyword(k)), QStringLiteral("Value of keyword %1").arg(k)});

    Figures read, write, mergePerPass, mergeBatched;
    int pages = 0;
    int replaced = 0;
    for (int i = 0; i < iterations; ++i) {
        QElapsedTimer timer;
        QTextDocument doc;
        timer.start();
        qvr::readRtf(letter, doc);
        read.add(timer.nsecsElapsed());

        timer.restart();
        // Has to run before the merge, which changes doc; what is timed is the writing of the
        // letter with its markers in place.
        const QByteArray out = qvr::writeRtf(doc);
        write.add(timer.nsecsElapsed());

        timer.restart();
        // Reset for each iteration, so the printed number belongs to a single merge and not to the
        // sum of them.
        replaced = 0;
        for (const auto& [search, value] : passes)
            replaced += qvr::replaceInParagraphs(doc, search, value);
        mergePerPass.add(timer.nsecsElapsed());

        // The passes above have already replaced the markers in doc, so the batched merge gets a
        // newly read letter. The timer restarts after that read, which keeps it out of the figure.
        QTextDocument again;
        qvr::readRtf(letter, again);
        timer.restart();
        qvr::replaceInParagraphs(again, passes);
        mergeBatched.add(timer.nsecsElapsed());
        // Paging is done once and outside the timed parts. The text area comes to 624 x 864
        // pixels.
        if (i == 0) {
            QTextDocument paged;
            qvr::readRtf(letter, paged);
            paged.setPageSize(QSizeF(816 - 2 * 96, 1056 - 2 * 96)); // Letter, 1" margins, at 96 dpi
            pages = paged.pageCount();
        }
    }
    std::printf("letter: %lld bytes of RTF, %d pages laid out, %d markers replaced\n",
                static_cast<long long>(letter.size()), pages, replaced);
    std::printf("read RTF            median %7.2f ms  worst %7.2f ms\n", read.median(), read.worst());
    std::printf("write RTF           median %7.2f ms  worst %7.2f ms\n", write.median(), write.worst());
    std::printf("merge, 76 passes    median %7.2f ms  worst %7.2f ms\n", mergePerPass.median(), mergePerPass.worst());
    std::printf("merge, one call     median %7.2f ms  worst %7.2f ms\n", mergeBatched.median(), mergeBatched.worst());

    // Hostile input, each with the time it must stay under on these machines.
    bool withinBounds = true;
    // Once one check is over its bound, withinBounds stays false, yet the later checks still run
    // and print. A time equal to the bound passes.
    const auto bounded = [&withinBounds](const char* name, qint64 ms, qint64 boundMs) {
        const bool ok = ms <= boundMs;
        withinBounds = withinBounds && ok;
        std::printf("%-40s %7lld ms  (bound %lld ms) %s\n", name, static_cast<long long>(ms),
                    static_cast<long long>(boundMs), ok ? "ok" : "OVER");
    };
    {
        const QByteArray field = makeLongLinkField();
        QElapsedTimer timer;
        timer.start();
        QTextDocument doc;
        qvr::readRtf(field, doc);
        bounded("long link field, read", timer.elapsed(), 500);
        timer.restart();
        qvr::rtfToPlainText(field);
        bounded("long link field, plain text", timer.elapsed(), 500);
    }
    {
        // 50 << 20 is 52,428,800 bytes, built before the timer starts.
        const QByteArray paragraph = makeOneParagraph(qsizetype(50) << 20);
        QElapsedTimer timer;
        timer.start();
        QTextDocument doc;
        qvr::readRtf(paragraph, doc);
        bounded("50 MB in one paragraph, read", timer.elapsed(), 20000);
        timer.restart();
        doc.setTextWidth(600);
        // Asking for the size makes the layout run to its end, so the time covers the whole
        // document and not just a first part.
        doc.documentLayout()->documentSize();
        bounded("50 MB in one paragraph, laid out", timer.elapsed(), 60000);
        timer.restart();
        QTextCursor end(&doc);
        end.movePosition(QTextCursor::End);
        end.insertText(QStringLiteral("x"));
        // Asked again so that the layout work caused by the one inserted letter falls inside the
        // timing.
        doc.documentLayout()->documentSize();
        bounded("50 MB in one paragraph, one key typed", timer.elapsed(), 200);

        qvr::RichTextBox box;
        box.resize(600, 400);
        timer.restart();
        box.setRtf(paragraph);
        box.show();
        // Handles the events that show() has queued before the time is read, so opening the box
        // counts and not just filling it.
        QCoreApplication::processEvents();
        bounded("50 MB in one paragraph, opened in a box", timer.elapsed(), 20000);
    }
    return withinBounds ? 0 : 1;
}
