#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringView>

#include <optional>

namespace qvr {

// Reads a text file line by line without holding more than one line and one block of it
// in memory, whatever the file's size. Lines end at CR LF, LF or a lone CR. Each line is
// read as UTF-8 when it is valid UTF-8 (a byte-order mark at the start of the file is
// skipped) and as Windows-1252 otherwise, so a file written by an older system with
// accented names reads right, and one odd line does not spoil the rest.
class TextLineReader {
public:
    TextLineReader() = default;
    ~TextLineReader() = default;
    TextLineReader(const TextLineReader&) = delete;
    TextLineReader& operator=(const TextLineReader&) = delete;

    bool open(const QString& path);
    void close();
    bool isOpen() const { return m_file.isOpen(); }
    QString errorString() const { return m_file.errorString(); }

    // The next line without its line end; false at the end of the file or on a read error
    // (then readFailed() is true).
    bool readLine(QString* line);
    bool readFailed() const { return m_failed; }
    qint64 lineNumber() const { return m_lineNumber; }
    // Bytes consumed so far, for progress over a file whose lines were not counted.
    qint64 position() const { return m_consumed; }
    qint64 size() const { return m_file.size(); }

private:
    bool fill();
    QString decode(const QByteArray& bytes) const;

    QFile m_file;
    QByteArray m_block;
    qsizetype m_pos = 0;
    qint64 m_consumed = 0;
    qint64 m_lineNumber = 0;
    bool m_skipLf = false; // the last line ended in CR: an LF right after it belongs to it
    bool m_atStart = true;
    bool m_failed = false;
};

// The number of lines of a file, counted by streaming it (a last line without a line end
// counts); -1 when the file cannot be read.
qint64 CountTextLines(const QString& path, QString* errorText = nullptr);

// Windows-1252 text of 8-bit bytes (the five bytes it leaves undefined are kept as the
// control characters of the same number, as Latin-1 has them).
QString FromWindows1252(QByteArrayView bytes);

// Splits one delimited line into its fields. A field that starts with the qualifier runs
// to the next lone qualifier and may hold separators; a doubled qualifier inside it
// stands for one. A qualified field that is never closed takes the rest of the line and
// sets unclosedQualifier(): the line is not joined with the next one. Without a qualifier
// every character is plain text. A separator at the very end gives no further field, so a
// short line stops at its last field.
class DelimitedLine {
public:
    DelimitedLine(QStringView line, QChar separator, std::optional<QChar> qualifier)
        : m_rest(line), m_separator(separator), m_qualifier(qualifier)
    {
    }
    // False when the line has no more fields.
    bool next(QString* field);
    bool unclosedQualifier() const { return m_unclosed; }

private:
    QStringView m_rest;
    QChar m_separator;
    std::optional<QChar> m_qualifier;
    bool m_unclosed = false;
};

// A fixed-width field: characters start..end (1-based, inclusive) of the line, as they
// are; what lies past the end of a short line is simply missing.
QString FixedWidthField(QStringView line, int start, int end);

} // namespace qvr
