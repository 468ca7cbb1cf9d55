/*
 * Judges the words of letters against a Hunspell dictionary and the word lists of a data folder,
 * and offers suggestions and auto-corrections. loadFiles builds a complete Loaded object without
 * touching the checker; install puts it in force on the checker's thread, called directly by load
 * or through a queued call from the worker of loadInBackground. Paragraph text goes through
 * misspellings, which cuts it into words and asks isCorrect, which tries the ignored words, then
 * the verdict cache, then Hunspell. Code that changes the known words must clear that cache.
 */
#include "letters/spell_checker.h"

#include "core/storage/connection.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QMetaObject>
#include <QSaveFile>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextDocument>

#include <hunspell/hunspell.hxx>

#include <algorithm>

Q_LOGGING_CATEGORY(lcSpell, "qvr.spell")

namespace qvr {

struct SpellChecker::Loaded {
    // Null when the system dictionary is missing; checking and suggesting test for this first.
    std::unique_ptr<Hunspell> hunspell;
    bool utf8 = true;
    QString error;
    QString userPath;
    QStringList userWords;
    // Slips in lower case, and their replacements as the list writes them.
    QHash<QString, QString> autoFix;
};

namespace {

// Letters use the typographic apostrophe as often as the straight one the dictionaries hold.
QString normalized(QStringView word)
{
    // Words entering the dictionary from the lists and words being checked both pass through here;
    // otherwise a word listed with one apostrophe would not match the other.
    QString w = word.toString();
    w.replace(QChar(0x2019), u'\'');
    w.replace(QChar(0x2018), u'\'');
    return w;
}

// The lines of a UTF-8 word list, trimmed, blank ones left out; an absent file has none.
QStringList readLines(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    QStringList out;
    const QString text = QString::fromUtf8(file.readAll());
    for (QStringView line : QStringView(text).split(u'\n')) {
        line = line.trimmed();
        if (!line.isEmpty())
            out << line.toString();
    }
    return out;
}

// The stretches of a paragraph that hold no words to check: merge markers "[~...~]" and
// web or e-mail addresses. Sorted, not overlapping.
QList<std::pair<int, int>> skippedRanges(const QString& text)
{
    QList<std::pair<int, int>> out;
    const int n = int(text.size());
    int i = 0;
    while (i < n) {
        if (text.at(i).isSpace()) {
            ++i;
            continue;
        }
        // Each branch below moves i forward, so the scan ends and the ranges come out in order.
        int end = i;
        while (end < n && !text.at(end).isSpace())
            ++end;
        const QStringView run = QStringView(text).mid(i, end - i);
        const bool address = run.contains(u'@') || run.contains(u"://") || run.startsWith(u"www.", Qt::CaseInsensitive);
        if (address) {
            out.append({i, end});
            i = end;
            continue;
        }
        // A marker may hold blanks ("[~Patient Name~]"), so it is looked for across runs.
        const int open = int(run.indexOf(u"[~"));
        if (open >= 0) {
            // The search starts after the opening pair, so the tilde in "[~]" cannot serve both
            // ends. In "See [~Patient Name~] now" the marker opens at 4 and closes at 18, giving
            // the range 4 to 20, end exclusive.
            const int close = int(text.indexOf(u"~]", i + open + 2));
            if (close >= 0) {
                out.append({i + open, close + 2});
                i = close + 2;
                continue;
            }
        }
        i = end;
    }
    return out;
}

} // namespace

bool InstallSpellFiles(const Connection& connection, QString* errorText)
{
    const QDir shipped(connection.startFilesFolder());
    const QDir target(connection.dataFolder());
    bool ok = true;
    // A list already in the data folder, or one not shipped, is passed over before any copy is
    // tried. A failure does not stop the loop; if both copies fail, errorText names the last.
    for (const char* name : {kAutoFixFile, kSharedWordsFile}) {
        const QString file = QString::fromLatin1(name);
        const QString to = target.filePath(file);
        if (QFileInfo::exists(to) || !QFileInfo::exists(shipped.filePath(file)) ||
            QFile::copy(shipped.filePath(file), to))
            continue;
        ok = false;
        if (errorText)
            *errorText = QStringLiteral("The word list %1 could not be copied.").arg(QDir::toNativeSeparators(to));
    }
    return ok;
}

SpellChecker::SpellChecker(QObject* parent) : QObject(parent) {}

// Destroying a joinable std::thread ends the program, and the worker still uses this object, so it
// is awaited before the members go.
SpellChecker::~SpellChecker()
{
    joinWorker();
}

SpellChecker& SpellChecker::shared()
{
    static SpellChecker checker;
    return checker;
}

QString SpellChecker::userWordsPath(const QString& dataFolder, const QString& userNo)
{
    return QDir(dataFolder).filePath(QStringLiteral("Users/") + userNo + QString::fromLatin1(kSharedWordsFile));
}

// Uses no member of the checker, so it can run on the worker. Without a dictionary it sets error
// and leaves hunspell null, but still reads the user's list and the auto-correct list, so
// autoCorrection keeps working.
std::unique_ptr<SpellChecker::Loaded> SpellChecker::loadFiles(const QString& dataFolder, const QString& userNo,
                                                              const QString& systemDictFolder)
{
    auto loaded = std::make_unique<Loaded>();
    const QDir system(systemDictFolder);
    const QString aff = system.filePath(QStringLiteral("en_US.aff"));
    const QString dic = system.filePath(QStringLiteral("en_US.dic"));
    if (!QFileInfo::exists(aff) || !QFileInfo::exists(dic)) {
        loaded->error = QStringLiteral("The English dictionary %1 is missing, so spelling cannot be checked.")
                            .arg(QDir::toNativeSeparators(dic));
    } else {
        loaded->hunspell =
            std::make_unique<Hunspell>(QFile::encodeName(aff).constData(), QFile::encodeName(dic).constData());
        loaded->utf8 =
            QString::fromStdString(loaded->hunspell->get_dict_encoding()).compare(u"UTF-8", Qt::CaseInsensitive) == 0;
        // The medical list's header lines load as entries holding blanks, which no checked
        // word can match; suggestions are filtered for them.
        const QString medical = system.filePath(QStringLiteral("en_med_glut.dic"));
        if (QFileInfo::exists(medical) && loaded->hunspell->add_dic(QFile::encodeName(medical).constData()) != 0)
            qCWarning(lcSpell) << "medical word list not loaded:" << medical;
    }
    loaded->userPath = userWordsPath(dataFolder, userNo);
    loaded->userWords = readLines(loaded->userPath);
    if (loaded->hunspell) {
        // Hunspell takes words in its dictionary's encoding. The additions live in memory; the
        // dictionary files stay unchanged.
        const auto add = [&loaded](const QString& word) {
            loaded->hunspell->add(loaded->utf8 ? word.toStdString() : word.toLatin1().toStdString());
        };
        for (const QString& word : readLines(QDir(dataFolder).filePath(QString::fromLatin1(kSharedWordsFile))))
            add(normalized(word));
        for (const QString& word : std::as_const(loaded->userWords))
            add(normalized(word));
    }
    // "wrong=right" per line; "#" begins a comment line.
    for (const QString& line : readLines(QDir(dataFolder).filePath(QString::fromLatin1(kAutoFixFile)))) {
        // No equals sign gives -1 and nothing before it gives 0; both are skipped. The first sign
        // splits, so "a=b=c" maps "a" to "b=c". A slip listed twice keeps its last replacement.
        const qsizetype eq = line.indexOf(u'=');
        if (line.startsWith(u'#') || eq <= 0)
            continue;
        const QString wrong = normalized(line.left(eq).trimmed()).toLower();
        const QString right = line.mid(eq + 1).trimmed();
        if (!wrong.isEmpty() && !right.isEmpty())
            loaded->autoFix.insert(wrong, right);
    }
    return loaded;
}

// Needs a non-null result and runs on the checker's thread. Ignored words and old verdicts go
// before ready() is emitted, so a receiver that checks text at once gets answers from the new
// lists. A load without a dictionary also ends as ready.
void SpellChecker::install(std::unique_ptr<Loaded> loaded)
{
    m_loaded = std::move(loaded);
    m_loadError = m_loaded->error;
    m_ignored.clear();
    m_cache.clear();
    m_ready = true;
    if (!m_loadError.isEmpty())
        qCWarning(lcSpell) << m_loadError;
    Q_EMIT ready();
}

void SpellChecker::joinWorker()
{
    if (m_worker.joinable())
        m_worker.join();
}

void SpellChecker::load(const QString& dataFolder, const QString& userNo, const QString& systemDictFolder)
{
    // Counting up first makes a background result still in the queue stale: its number no longer
    // matches when its call runs.
    ++m_loadSerial;
    joinWorker();
    install(loadFiles(dataFolder, userNo, systemDictFolder));
}

void SpellChecker::loadInBackground(const QString& dataFolder, const QString& userNo, const QString& systemDictFolder)
{
    const quint64 serial = ++m_loadSerial;
    // Assigning to a joinable std::thread would end the program, so an earlier worker is awaited;
    // this call can block until that one has finished reading.
    joinWorker();
    // Until the new lists are in, nothing is judged: the words of whoever loaded before
    // (another user) must not serve this one.
    m_loaded.reset();
    m_loadError.clear();
    m_ignored.clear();
    m_cache.clear();
    m_ready = false;
    // The worker holds copies of its arguments. Its serial is compared later, on the checker's
    // thread, so m_loadSerial needs no lock.
    m_worker = std::thread([this, serial, dataFolder, userNo, systemDictFolder] {
        std::shared_ptr<Loaded> loaded = loadFiles(dataFolder, userNo, systemDictFolder);
        // Handed over through the checker's event loop; dropped with the checker if it goes first.
        QMetaObject::invokeMethod(
            this,
            [this, serial, loaded] {
                if (serial != m_loadSerial)
                    return;
                joinWorker();
                auto owned = std::make_unique<Loaded>(std::move(*loaded));
                install(std::move(owned));
            },
            Qt::QueuedConnection);
    });
}

std::string SpellChecker::encode(QStringView word) const
{
    return m_loaded->utf8 ? word.toUtf8().toStdString() : word.toLatin1().toStdString();
}

QString SpellChecker::decode(const std::string& text) const
{
    return m_loaded->utf8 ? QString::fromStdString(text) : QString::fromLatin1(text.data(), qsizetype(text.size()));
}

// Expects a normalized word and a loaded dictionary; isCorrect sees to both. Verdicts are kept by
// exact spelling, so "Heart" and "heart" are two entries.
bool SpellChecker::dictionaryKnows(const QString& word)
{
    if (const auto it = m_cache.constFind(word); it != m_cache.cend())
        return it.value();
    // A bound keeps the cache small in a long session; refilling it is cheap.
    if (m_cache.size() > 50000)
        m_cache.clear();
    const bool known = m_loaded->hunspell->spell(encode(word));
    m_cache.insert(word, known);
    return known;
}

bool SpellChecker::isCorrect(QStringView word)
{
    if (!m_loaded || !m_loaded->hunspell)
        return true;
    // A digit anywhere passes the word at once, as in "B12"; "a" passes because it has a single
    // letter.
    int letters = 0;
    for (QChar c : word) {
        if (c.isDigit())
            return true;
        if (c.isLetter())
            ++letters;
    }
    if (letters <= 1 || word.contains(u"[~") || word.contains(u"~]") || word.contains(u'@') || word.contains(u"://") ||
        word.startsWith(u"www.", Qt::CaseInsensitive))
        return true;
    const QString w = normalized(word);
    return m_ignored.contains(w) || dictionaryKnows(w);
}

QStringList SpellChecker::suggest(QStringView word, int max)
{
    QStringList out;
    if (!m_loaded || !m_loaded->hunspell || max <= 0)
        return out;
    // Entries are filtered before they are counted, so dropped ones do not use up max.
    for (const std::string& s : m_loaded->hunspell->suggest(encode(normalized(word)))) {
        const QString text = decode(s);
        if (text.isEmpty() || text.contains(u' ') || text.contains(u'\t') || out.contains(text))
            continue;
        out << text;
        if (out.size() == max)
            break;
    }
    return out;
}

// The file is written before anything in memory changes, so a failed write leaves the known words
// as they were. A word already in the file is not written again but still goes to Hunspell, which
// may not have it yet.
bool SpellChecker::addWord(const QString& word, QString* error)
{
    const QString w = normalized(word.trimmed());
    const auto fail = [error](const QString& text) {
        if (error)
            *error = text;
        return false;
    };
    if (w.isEmpty() || std::any_of(w.cbegin(), w.cend(), [](QChar c) { return c.isSpace(); }))
        return fail(QStringLiteral("\"%1\" is not a single word, so it cannot be added to your dictionary.")
                        .arg(word.trimmed()));
    if (!m_loaded)
        return fail(QStringLiteral("The dictionaries are not loaded yet; try again in a moment."));
    // Read again: the same user may have added words at another workstation meanwhile.
    QStringList words = readLines(m_loaded->userPath);
    if (!words.contains(w)) {
        words << w;
        QDir().mkpath(QFileInfo(m_loaded->userPath).absolutePath());
        // QSaveFile replaces the old list on commit, so a write that fails midway leaves that list
        // whole.
        QSaveFile file(m_loaded->userPath);
        bool written = file.open(QIODevice::WriteOnly | QIODevice::Text);
        if (written) {
            file.write(words.join(u'\n').toUtf8() + '\n');
            written = file.commit();
        }
        if (!written)
            return fail(QStringLiteral("Your dictionary %1 could not be written: %2.")
                            .arg(QDir::toNativeSeparators(m_loaded->userPath), file.errorString()));
    }
    m_loaded->userWords = words;
    if (m_loaded->hunspell)
        m_loaded->hunspell->add(encode(w));
    m_cache.clear();
    Q_EMIT wordsChanged();
    return true;
}

// Nothing goes to disk. A later load drops both m_ignored and the Hunspell object that learned the
// word, which ends the effect.
void SpellChecker::ignoreAll(const QString& word)
{
    const QString w = normalized(word.trimmed());
    if (w.isEmpty())
        return;
    m_ignored.insert(w);
    // The dictionary also lets the capitalised and upper-case forms pass, as for its own words.
    if (m_loaded && m_loaded->hunspell)
        m_loaded->hunspell->add(encode(w));
    m_cache.clear();
    Q_EMIT wordsChanged();
}

std::optional<QString> SpellChecker::autoCorrection(QStringView word) const
{
    if (!m_loaded || word.isEmpty())
        return std::nullopt;
    const auto it = m_loaded->autoFix.constFind(normalized(word).toLower());
    if (it == m_loaded->autoFix.cend())
        return std::nullopt;
    QString right = it.value();
    // With "teh=the" in the list, "Teh" gives "The", and so does "TEH", since just the first
    // letter is raised. A lower-case word gets the replacement as listed, capitals included.
    // loadFiles leaves out empty replacements, so there is a first character.
    if (word.front().isUpper())
        right[0] = right.at(0).toUpper();
    return right;
}

QList<Misspelling> SpellChecker::misspellings(const QString& blockText)
{
    QList<Misspelling> out;
    if (!m_loaded || !m_loaded->hunspell || blockText.isEmpty())
        return out;
    const QList<std::pair<int, int>> skipped = skippedRanges(blockText);
    qsizetype nextSkip = 0;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Word, blockText);
    int start = 0;
    // The finder also yields the blanks and punctuation between words; segments without a letter
    // are dropped. It returns -1 after the last boundary.
    for (int end = int(finder.toNextBoundary()); end != -1; start = end, end = int(finder.toNextBoundary())) {
        const QStringView segment = QStringView(blockText).mid(start, end - start);
        if (!std::any_of(segment.begin(), segment.end(), [](QChar c) { return c.isLetter(); }))
            continue;
        // Segments and ranges both run left to right, so one index moving forward is enough. Once
        // ranges ending by start are passed, the next one overlaps this segment exactly when it
        // begins before end.
        while (nextSkip < skipped.size() && skipped.at(nextSkip).second <= start)
            ++nextSkip;
        if (nextSkip < skipped.size() && skipped.at(nextSkip).first < end)
            continue;
        // Letters joined to a number ("UB-04", "CMS-1500") name a form or a code.
        const auto joinsNumber = [&blockText](int sign, int digit) {
            return digit >= 0 && digit < blockText.size() && blockText.at(digit).isDigit() &&
                   (blockText.at(sign) == u'-' || blockText.at(sign) == u'/');
        };
        // In "UB-04" the segment "UB" ends at 2, with the sign at 2 and a digit at 3, so it is
        // passed over. The second test covers a number in front, as in "4-H".
        if ((end + 1 < blockText.size() && joinsNumber(end, end + 1)) ||
            (start >= 2 && joinsNumber(start - 1, start - 2)))
            continue;
        if (!isCorrect(segment))
            out.append({start, end - start, segment.toString()});
    }
    return out;
}

std::optional<Misspelling> SpellChecker::nextMisspelling(const QTextDocument& document, int fromPosition)
{
    for (QTextBlock block = document.findBlock(qMax(0, fromPosition)); block.isValid(); block = block.next()) {
        // Negative in later paragraphs, so every word there qualifies: from position 100, a block
        // starting at 120 has offset -20. In the starting paragraph, a word that began before
        // fromPosition is left out even if it reaches past it.
        const int offset = fromPosition - block.position();
        for (const Misspelling& m : misspellings(block.text())) {
            if (m.position >= offset)
                return Misspelling{block.position() + m.position, m.length, m.word};
        }
    }
    return std::nullopt;
}

} // namespace qvr
