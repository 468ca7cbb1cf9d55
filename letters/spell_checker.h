#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <memory>
#include <optional>
#include <thread>

class QTextDocument;
class Hunspell;

namespace qvr {

class Connection;

// The word lists a data folder holds, shared by the office: the auto-correct list and the
// office's own words. Each user's added words go to "Users/" + user number + "USERDCT.TXT".
inline constexpr char kAutoFixFile[] = "AUTOFIX.TXT";
inline constexpr char kSharedWordsFile[] = "USERDCT.TXT";

// Copies the spelling word lists shipped in StartFiles/ into the data folder when it
// lacks them; a list already there (perhaps grown by the office) is never replaced.
// Returns false with errorText when one could not be copied.
bool InstallSpellFiles(const Connection& connection, QString* errorText = nullptr);

// One word the checker does not know: where it stands (a document position, or an offset
// in a paragraph's text) and the word as written.
struct Misspelling {
    int position;
    int length;
    QString word;
};

// Checks the words of letters against the system's English dictionary with its medical
// word list, the office's shared list, the user's own list and the words ignored in this
// session. Used from the thread that owns it; only the dictionary loading may run on a
// worker thread. Until a dictionary is loaded every word counts as correct, so a letter
// is never covered in underlines while the checker gets ready.
class SpellChecker : public QObject {
    Q_OBJECT
public:
    explicit SpellChecker(QObject* parent = nullptr);
    ~SpellChecker() override;

    // The process-wide checker of the letter editor.
    static SpellChecker& shared();

    // Loads the dictionaries and word lists, replacing whatever was loaded; `userNo` picks
    // the user's own list. A missing system dictionary leaves the checker passing every
    // word, with loadError() saying why; missing word lists of the data folder are empty.
    void load(const QString& dataFolder, const QString& userNo,
              const QString& systemDictFolder = QStringLiteral("/usr/share/hunspell"));
    // The same on a worker thread; ready() is emitted (on the checker's thread, from its
    // event loop) once the result is in force. Until then the checker is not ready and
    // passes every word. A later load supersedes one still running.
    void loadInBackground(const QString& dataFolder, const QString& userNo,
                          const QString& systemDictFolder = QStringLiteral("/usr/share/hunspell"));
    // True once a load has finished, whether or not it found the dictionary.
    bool isReady() const { return m_ready; }
    // Empty unless the last load failed to open the system dictionary.
    QString loadError() const { return m_loadError; }

    // Words with digits, merge markers, web and e-mail addresses and single letters pass;
    // a curly apostrophe counts as a straight one.
    bool isCorrect(QStringView word);
    // Up to `max` replacements, best first; none while no dictionary is loaded.
    QStringList suggest(QStringView word, int max = 10);
    // Adds the word to the user's own list (the file is created with the first word) and
    // to the words known from now on. False with a message fit for the user when the word
    // is not one word or the list could not be written; nothing is added then.
    bool addWord(const QString& word, QString* error);
    // Lets the word pass until the next load.
    void ignoreAll(const QString& word);
    // The auto-correct replacement of a typing slip, its first letter in the case of the
    // word's first letter; nothing for a word not in the list.
    std::optional<QString> autoCorrection(QStringView word) const;

    // The first unknown word that begins at or after `fromPosition`, looking paragraph by
    // paragraph; nothing when the rest of the document is clean.
    std::optional<Misspelling> nextMisspelling(const QTextDocument& document, int fromPosition);
    // The unknown words of one paragraph's text, positions as offsets in it.
    QList<Misspelling> misspellings(const QString& blockText);

    // The path of a user's own word list in a data folder.
    static QString userWordsPath(const QString& dataFolder, const QString& userNo);

Q_SIGNALS:
    // A load finished (foreground or background): every earlier verdict may have changed.
    void ready();
    // A word was added or ignored: text checked before may now pass.
    void wordsChanged();

private:
    struct Loaded;
    static std::unique_ptr<Loaded> loadFiles(const QString& dataFolder, const QString& userNo,
                                             const QString& systemDictFolder);
    void install(std::unique_ptr<Loaded> loaded);
    void joinWorker();
    std::string encode(QStringView word) const;
    QString decode(const std::string& text) const;
    bool dictionaryKnows(const QString& word);

    std::unique_ptr<Loaded> m_loaded;
    bool m_ready = false;
    QString m_loadError;
    QSet<QString> m_ignored;
    // Verdicts of words already asked, so re-checking a long letter costs little.
    QHash<QString, bool> m_cache;

    std::thread m_worker;
    // Each load's number: a background result older than the latest load is dropped.
    quint64 m_loadSerial = 0;
};

} // namespace qvr
