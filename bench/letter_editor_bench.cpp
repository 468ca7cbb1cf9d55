// Opens a merged 20-page appeal letter in the letter editor and waits until it is shown
// (painted), as a clerk opening an account letter would; then the same letter unmerged
// (a master letter), and a print of it to PDF. Prints each time and the machine's load.
//   letter_editor_bench [runs]
#include "core/storage/table.h"
#include "core/storage/table_files.h"
#include "letters/letter_editing.h"
#include "letters/merge_keywords.h"
#include "letters/ui/editor.h"
#include "richtext/page_layout.h"
#include "richtext/ui/page_view.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPrinter>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace qvr;

namespace {

// Keeps the first three space-separated fields of /proc/loadavg, the 1, 5 and 15 minute averages.
// Where that file cannot be opened the result is empty, and the benchmark still runs.
QString loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()).section(u' ', 0, 2) : QString();
}

// About two pages per section: letterhead, keywords in every paragraph, bold and italic
// runs, a page break between sections.
QByteArray makeLetter(int sections)
{
    // Sizes are in twips, 1440 to the inch: US Letter paper with one-inch margins, in 11 point
    // type (\fs counts half points).
    QByteArray rtf = R"({\rtf1\ansi\deff0{\fonttbl{\f0 Arial;}{\f1 Times New Roman;}}{\colortbl;\red0\green0\blue128;})"
                     R"(\paperw12240\paperh15840\margl1440\margr1440\margt1440\margb1440\f0\fs22 )";
    const char* paragraph =
        R"(\pard\qj We ask you to review the denial of the claim of {\b [~Patient Name~]} for services from )"
        R"([~Admission Date~] to [~Discharge Date~] (account {\cf1 [~Account Number~]}, policy )"
        R"([~Insurance Policy #1 Number~]). Charges of {\b [~Total Charges~]} less payments of [~Total Paid~] )"
        R"(leave a balance that the plan covers; the services were {\i medically necessary} and documented in )"
        R"(the records enclosed with this letter, which [~Attending Physician~] signed.\par\par )";
    // The break is written before each section but the first, so the letter neither starts nor
    // ends with a blank page. Ten sections of nine paragraphs give the twenty pages.
    for (int s = 0; s < sections; ++s) {
        if (s > 0)
            rtf += R"(\page )";
        rtf += R"({\f1\fs28\b [~Provider Name~]}\par [~Insurance Policy #1 Carrier~]\par\par )";
        for (int i = 0; i < 9; ++i)
            rtf += paragraph;
        rtf += R"(Sincerely,\par\par [~User Name~]\par )";
    }
    rtf += "}";
    return rtf;
}

bool g_printed = false;
// printToPdf has a fixed signature with no room for a path, so the target file reaches it through
// this global, which must be set before Print is called.
QString g_pdf;
// Takes the place of the print dialog, so printing runs without a user: it points the printer at
// g_pdf and returns true to let the print go ahead.
bool printToPdf(QPrinter& printer, int, QWidget*)
{
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(g_pdf);
    return true;
}

struct Figure {
    double openMs;
    int pages;
};

// From the window's creation to its first paint of the letter.
Figure openOnce(Table& letters, int mode)
{
    // The mode is a global, not an argument. It is set before the window is built and again
    // afterwards, so both the constructor and the loading in setDataSource run under the requested
    // mode.
    EditorMode = mode;
    QElapsedTimer clock;
    clock.start();
    TFrmEditor editor;
    EditorMode = mode;
    editor.setDataSource(&letters);
    editor.show();
    while (!editor.textArea()->viewport()->isVisible())
        QApplication::processEvents();
    // repaint() paints at once instead of queueing an event, so the clock is read after the page
    // is drawn. It does nothing on a hidden widget, hence the wait for visibility first.
    editor.textArea()->viewport()->repaint();
    const double ms = clock.nsecsElapsed() / 1e6;
    const int pages = editor.textArea()->pageCount();
    editor.Cancel();
    return {ms, pages};
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // Text that is not a number reads as 0 and is raised to 1, so the median below has at least
    // one time to pick from.
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 7;
    QTemporaryDir dir;
    Connection connection(dir.path(), QStringLiteral(QVR_PROGRAM_DIR));
    Table letters(&connection);
    if (!OpenMasterLetters(letters) || !letters.append()) {
        std::fprintf(stderr, "cannot open MasterLetters: %s\n", qPrintable(letters.lastError()));
        return 1;
    }
    letters[u"LETTERNAME"].setValue(QStringLiteral("Twenty pages"));
    letters[u"LETTER"].setValue(QString::fromLatin1(makeLetter(10)));
    letters.post();
    // Set before the first editor is created, so settings looked up through this variable land in
    // the temporary folder and not in the user's own configuration.
    qputenv("XDG_CONFIG_HOME", dir.filePath(QStringLiteral("config")).toUtf8());
    for (int slot = 1; slot <= kMergeSlotCount; ++slot)
        MergeValues.set(slot, QStringLiteral("Value of slot %1").arg(slot));

    std::printf("load average before: %s\n", qPrintable(loadAverage()));
    openOnce(letters, kEditAccountLetter); // fonts and first-use costs out of the figures
    for (int mode : {kEditAccountLetter, kEditMasterLetter}) {
        std::vector<double> times;
        int pages = 0;
        for (int i = 0; i < runs; ++i) {
            const Figure f = openOnce(letters, mode);
            times.push_back(f.openMs);
            pages = f.pages;
        }
        std::sort(times.begin(), times.end());
        // After sorting, 7 runs take index 3, the true middle; an even count such as 4 takes index
        // 2, the upper of the two middle times.
        std::printf("%-32s pages %2d  median %7.1f ms  best %7.1f ms  (goal < 150 ms)\n",
                    mode == kEditAccountLetter ? "open account letter (merged)" : "open master letter (as stored)",
                    pages, times[times.size() / 2], times.front());
    }
    g_pdf = dir.filePath(QStringLiteral("letter.pdf"));
    TFrmEditor::PrintDialog = printToPdf;
    {
        // The loop above ended in master letter mode, so the merged mode has to be restored before
        // this editor is built.
        EditorMode = kEditAccountLetter;
        TFrmEditor editor;
        editor.setDataSource(&letters);
        editor.show();
        // Handles the events from showing the window before the clock starts, leaving them out of
        // the print time.
        QApplication::processEvents();
        QElapsedTimer clock;
        clock.start();
        g_printed = editor.Print();
        std::printf("print merged letter to PDF: %s in %.1f ms (%lld bytes)\n", g_printed ? "done" : "FAILED",
                    clock.nsecsElapsed() / 1e6, static_cast<long long>(QFile(g_pdf).size()));
        editor.Cancel();
    }
    std::printf("load average after: %s\n", qPrintable(loadAverage()));
    return g_printed ? 0 : 1;
}
