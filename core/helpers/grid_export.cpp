#include "core/helpers/grid_export.h"

namespace qvr {

namespace {

QString oneLine(QString text)
{
    text.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    text.replace(u'\r', u' ');
    text.replace(u'\n', u' ');
    return text;
}

QByteArray htmlCell(const QString& text)
{
    QString escaped = text.toHtmlEscaped();
    escaped.replace(QStringLiteral("\r\n"), QStringLiteral("<br>"));
    escaped.replace(u'\n', QStringLiteral("<br>"));
    escaped.replace(u'\r', QStringLiteral("<br>"));
    return escaped.toUtf8();
}

QByteArray sylkText(const QString& text)
{
    QString s = text;
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    s.replace(u'\r', u'\n');
    // A quote inside the text stays single: spreadsheet programs read it as it stands.
    s.replace(u';', QStringLiteral(";;"));
    s.replace(u'\n', QStringLiteral("\x1b :"));
    return s.toUtf8();
}

} // namespace

QString CsvField(const QString& text)
{
    const bool quote = text.contains(u',') || text.contains(u'"') || text.contains(u'\n') || text.contains(u'\r') ||
                       (!text.isEmpty() && (text.front().isSpace() || text.back().isSpace()));
    if (!quote)
        return text;
    QString quoted = text;
    quoted.replace(u'"', QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

QString GridExportExtension(GridExportType type)
{
    switch (type) {
    case GridExportType::Fixed:
        return QStringLiteral("txt");
    case GridExportType::Html:
        return QStringLiteral("html");
    case GridExportType::Sylk:
        return QStringLiteral("slk");
    default:
        return QStringLiteral("csv");
    }
}

GridExportWriter::GridExportWriter(QIODevice* out, GridExportType type, QList<GridExportColumn> columns)
    : m_out(out), m_type(type), m_columns(std::move(columns))
{
}

bool GridExportWriter::write(const QByteArray& bytes)
{
    m_ok = m_ok && m_out->write(bytes) == bytes.size();
    return m_ok;
}

QByteArray GridExportWriter::line(const QStringList& cells, bool titles)
{
    QByteArray out;
    const qsizetype n = m_columns.size();
    switch (m_type) {
    case GridExportType::Csv:
        for (qsizetype c = 0; c < n; ++c) {
            if (c > 0)
                out += ',';
            out += CsvField(cells.value(c)).toUtf8();
        }
        return out + "\r\n";
    case GridExportType::Fixed:
        for (qsizetype c = 0; c < n; ++c) {
            const int width = std::max(1, m_columns[c].width);
            out += oneLine(cells.value(c)).left(width).leftJustified(width, u' ').toUtf8();
        }
        return out + "\r\n";
    case GridExportType::Html: {
        const QByteArray tag = titles ? "th" : "td";
        out += "<tr>";
        for (qsizetype c = 0; c < n; ++c)
            out += '<' + tag + '>' + htmlCell(cells.value(c)) + "</" + tag + '>';
        return out + "</tr>\n";
    }
    case GridExportType::Sylk:
        ++m_row;
        for (qsizetype c = 0; c < n; ++c) {
            const QString& text = cells.value(c);
            if (text.isEmpty())
                continue;
            out += "C;Y" + QByteArray::number(m_row) + ";X" + QByteArray::number(c + 1) + ";K\"" + sylkText(text) +
                   "\"\r\n";
        }
        return out;
    }
    return out;
}

bool GridExportWriter::begin()
{
    QStringList titles;
    for (const GridExportColumn& c : std::as_const(m_columns))
        titles << c.title;
    if (m_type == GridExportType::Html)
        write("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Grid Data</title></head><body>\n"
              "<table border=\"1\">\n");
    else if (m_type == GridExportType::Sylk)
        write("ID;PQVR;N;E\r\n");
    return write(line(titles, true));
}

bool GridExportWriter::row(const QStringList& cells)
{
    return write(line(cells, false));
}

bool GridExportWriter::end()
{
    if (m_type == GridExportType::Html)
        write("</table>\n</body></html>\n");
    else if (m_type == GridExportType::Sylk)
        write("E\r\n");
    return m_ok;
}

} // namespace qvr
