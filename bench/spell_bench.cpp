// Spell-checks a 20-page appeal letter (about 10,000 words of business and medical text
// with a sprinkling of typing slips): the load of the dictionaries, a walk through every
// unknown word as the Spell Check dialog makes it (first with nothing known yet, then
// again), and the first full pass of the underline. Prints each time and the peak memory.
//   spell_bench [words [text file]]   (a text file of one's own, for a letter of many distinct words)
#include "letters/spell_checker.h"
#include "letters/ui/spell_highlighter.h"
#include "proc_status.h"

#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QGuiApplication>
#include <QRandomGenerator>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <cstdio>

using namespace qvr;

namespace {

// Words are parted by single spaces, which makeLetter() relies on both to count them and to swap
// one out.
const char* const kSentences[] = {
    "We are writing to appeal the denial of the claim for services provided to our patient during the admission "
    "from March 3 to March 9.",
    "The attending physician documented acute cholecystitis with choledocholithiasis, and a laparoscopic "
    "cholecystectomy was performed after an endoscopic retrograde cholangiopancreatography.",
    "Your remittance advice gave the reason as services not medically necessary, which the enclosed records do "
    "not support.",
    "The patient presented with hyperlipidemia, hypertension and thrombocytopenia, and the treating team "
    "ordered an esophagogastroduodenoscopy the following morning.",
    "Please review the operative report, the discharge summary and the pathology findings, which show the "
    "procedure was required.",
    "The preauthorization number was obtained from your office before the admission, as the policy requires.",
    "Charges of $18,420.55 were billed on the UB-04 form with the correct revenue codes and modifiers.",
    "We ask that the claim be reprocessed and paid according to the terms of the patient's coverage.",
    "Should you need further information, please contact our business office at the number below.",
    "The pyelonephritis was treated with intravenous antibiotics and the patient's cellulitis resolved before "
    "discharge.",
};

const char* const kSlips[] = {"pateint",    "recieved",   "teh",         "reimbursment", "insurence",
                              "proceedure", "neccessary", "documention", "hosptial",     "deductable"};

QString makeLetter(int words)
{
    // The fixed seed gives the same letter for the same word count on every run, so times can be
    // compared between runs.
    QRandomGenerator random(20261217);
    QString text;
    int count = 0;
    int inParagraph = 0;
    // Whole sentences are added until the count is reached, so the letter can run over by part of
    // a sentence.
    while (count < words) {
        QString sentence = QString::fromLatin1(kSentences[random.bounded(int(std::size(kSentences)))]);
        // About one word in a hundred is a slip.
        if (random.bounded(8) == 0) {
            // Swaps one whole piece between spaces, together with any comma or full stop attached
            // to it. The number of words stays the same.
            QStringList parts = sentence.split(u' ');
            parts[random.bounded(int(parts.size()))] =
                QString::fromLatin1(kSlips[random.bounded(int(std::size(kSlips)))]);
            sentence = parts.join(u' ');
        }
        text += sentence;
        // Spaces plus one: the sentence about the UB-04 form has 15 spaces and counts as 16 words.
        count += int(sentence.count(u' ')) + 1;
        // After six sentences a line feed takes the place of the space; QTextDocument turns it
        // into a new block.
        if (++inParagraph == 6) {
            text += u'\n';
            inParagraph = 0;
        } else {
            text += u' ';
        }
    }
    return text;
}

double ms(const QElapsedTimer& timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    // The count comes first on the command line even when a text file follows. The file's text
    // then replaces the generated letter, and the count has no further effect.
    const int words = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 10000;
    QString text = makeLetter(words);
    if (argc > 2) {
        QFile file(QString::fromLocal8Bit(argv[2]));
        if (!file.open(QIODevice::ReadOnly)) {
            std::printf("cannot read %s\n", argv[2]);
            return 1;
        }
        text = QString::fromUtf8(file.readAll());
    }
    QTextDocument document(text);
    std::printf("letter: %lld words, %d paragraphs, %d characters\n",
                static_cast<long long>(text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts).size()),
                document.blockCount(), document.characterCount());

    SpellChecker checker;
    QElapsedTimer timer;
    timer.start();
    checker.load(QStringLiteral(QVR_PROGRAM_DIR "/StartFiles"), QStringLiteral("000"));
    std::printf("dictionaries loaded: %.0f ms%s\n", ms(timer), checker.loadError().isEmpty() ? "" : " (FAILED)");
    // An empty loadError() means the dictionaries are there. Otherwise the run ends with exit code
    // 1, since the times below would mean nothing.
    if (!checker.loadError().isEmpty()) {
        std::printf("%s\n", qPrintable(checker.loadError()));
        return 1;
    }

    // Both passes use the same checker, so the second can profit from whatever the first left in
    // it.
    for (const char* pass : {"first", "second"}) {
        timer.restart();
        int found = 0;
        int from = 0;
        // The walk ends when no further word is returned. Going on from the end of the word just
        // found keeps the same word from being found again: position 10 and length 7 continue at
        // 17.
        while (const std::optional<Misspelling> m = checker.nextMisspelling(document, from)) {
            ++found;
            from = m->position + m->length;
        }
        std::printf("walk through the unknown words, %s pass: %.0f ms (%d found; goal under 1000)\n", pass, ms(timer),
                    found);
    }

    // A second checker that has not been through the walk, so the underline starts with nothing
    // known. Its load is not timed, because the timer restarts afterwards.
    SpellChecker fresh;
    fresh.load(QStringLiteral(QVR_PROGRAM_DIR "/StartFiles"), QStringLiteral("000"));
    SpellHighlighter highlighter(&document, &fresh);
    timer.restart();
    // Called directly because no event loop runs here that could start the pass.
    highlighter.rehighlight();
    int underlined = 0;
    // Counts the format ranges left on each block's layout. The time is read after this loop and
    // so includes the count.
    for (QTextBlock block = document.firstBlock(); block.isValid(); block = block.next())
        underlined += int(block.layout()->formats().size());
    std::printf("underline, first full pass: %.0f ms (%d words underlined; goal under 1000)\n", ms(timer), underlined);
    // VmHWM is Linux's high-water mark of resident memory for the whole process, so it covers both
    // checkers and the document.
    std::printf("peak memory: %lld kB\n", static_cast<long long>(bench::StatusKb("VmHWM:")));
    return 0;
}
