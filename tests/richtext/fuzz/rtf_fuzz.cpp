// libFuzzer harness for the RTF reader and writer; not part of the normal build.
// Build and run with build_fuzz.sh beside this file. Inputs that crash or hang go to
// ../fixtures/fuzz/, which a normal test reads.
#include "richtext/rtf_reader.h"
#include "richtext/rtf_writer.h"
#include "richtext/richtext_test_util.h"

#include <QGuiApplication>
#include <QTextDocument>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_LOGGING_RULES", "qt.gui.imageio*=false");
    static QGuiApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    // Most mutations would otherwise stop at the header check.
    if (!qvr::looksLikeRtf(input))
        input.prepend("{\\rtf1 ");
    QTextDocument document;
    qvr::readRtf(input, document);
    const QByteArray written = qvr::writeRtf(document);
    QTextDocument again;
    const qvr::RtfReadResult result = qvr::readRtf(written, again);
    // What the writer writes must read back, with the same text and the same character
    // format in every run and paragraph mark.
    if (!result.ok || again.toPlainText() != document.toPlainText() ||
        qvr::test::describeRuns(again) != qvr::test::describeRuns(document)) {
        std::fprintf(stderr, "round trip changed the document\nread:\n%s\nread again:\n%s\n",
                     qPrintable(qvr::test::describeRuns(document).join(u'\n').left(4000)),
                     qPrintable(qvr::test::describeRuns(again).join(u'\n').left(4000)));
        std::abort();
    }
    return 0;
}
