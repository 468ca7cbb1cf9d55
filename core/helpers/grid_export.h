#pragma once

#include <QIODevice>
#include <QList>
#include <QString>
#include <QStringList>

namespace qvr {

// The file kinds a grid is exported to, in the order the Export Grid Data dialog offers them.
enum class GridExportType { Csv = 0, Fixed = 1, Html = 2, Sylk = 3 };

struct GridExportColumn {
    QString title;
    int width = 10; // characters, for fixed-width files
};

// Writes a grid's rows, one call per row, as
// - comma-separated text: a cell holding a separator, quote, line break or edge blank is
//   quoted with its quotes doubled, so it stays one cell;
// - fixed-width text: each cell padded or cut to its column; a line break inside a value
//   becomes a space, since a record is one line;
// - an HTML table: special characters escaped, line breaks as <br>;
// - a SYLK spreadsheet: ";" doubled, line breaks as the format's escape.
// Text is UTF-8. Nothing is held beyond the current row.
class GridExportWriter {
public:
    GridExportWriter(QIODevice* out, GridExportType type, QList<GridExportColumn> columns);

    // The column titles (and the format's opening).
    bool begin();
    bool row(const QStringList& cells);
    // The format's closing; false when any write failed.
    bool end();

private:
    bool write(const QByteArray& bytes);
    QByteArray line(const QStringList& cells, bool titles);

    QIODevice* m_out;
    GridExportType m_type;
    QList<GridExportColumn> m_columns;
    int m_row = 0;
    bool m_ok = true;
};

// One comma-separated field: as it is, or in quotes with its quotes doubled when it holds a
// separator, quote, line break or a blank at either end.
QString CsvField(const QString& text);

// The default extension of each type, without the dot ("csv", "txt", "html", "slk").
QString GridExportExtension(GridExportType type);

} // namespace qvr
