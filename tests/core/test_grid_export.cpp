// Grid export: each kind of file keeps a value with separators, quotes, line breaks and
// markup in its own cell.
#include "core/helpers/grid_export.h"

#include <QBuffer>

#include <gtest/gtest.h>

using namespace qvr;

TEST(GridExport, EveryFormatKeepsAwkwardValuesInTheirCells)
{
    const QList<GridExportColumn> columns{{QStringLiteral("Note"), 12}, {QStringLiteral("Amount"), 6}};
    const QStringList awkward{QStringLiteral("a, \"b\";\r\nc <d> & e"), QStringLiteral("12.50")};
    const QStringList plain{QStringLiteral("Plain"), QString()};
    const struct {
        GridExportType type;
        const char* expected;
    } cases[] = {
        {GridExportType::Csv, "Note,Amount\r\n\"a, \"\"b\"\";\r\nc <d> & e\",12.50\r\nPlain,\r\n"},
        {GridExportType::Fixed, "Note        Amount\r\na, \"b\"; c <d12.50 \r\nPlain             \r\n"},
        {GridExportType::Html,
         "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Grid Data</title></head><body>\n"
         "<table border=\"1\">\n<tr><th>Note</th><th>Amount</th></tr>\n"
         "<tr><td>a, &quot;b&quot;;<br>c &lt;d&gt; &amp; e</td><td>12.50</td></tr>\n"
         "<tr><td>Plain</td><td></td></tr>\n</table>\n</body></html>\n"},
        {GridExportType::Sylk, "ID;PQVR;N;E\r\nC;Y1;X1;K\"Note\"\r\nC;Y1;X2;K\"Amount\"\r\n"
                               "C;Y2;X1;K\"a, \"\"b\"\";;\x1b :c <d> & e\"\r\nC;Y2;X2;K\"12.50\"\r\n"
                               "C;Y3;X1;K\"Plain\"\r\nE\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.type));
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        GridExportWriter writer(&out, c.type, columns);
        EXPECT_TRUE(writer.begin());
        EXPECT_TRUE(writer.row(awkward));
        EXPECT_TRUE(writer.row(plain));
        EXPECT_TRUE(writer.end());
        EXPECT_EQ(out.data(), QByteArray(c.expected));
    }

    // A device that refuses the bytes makes the run fail rather than look complete.
    QBuffer closed;
    GridExportWriter writer(&closed, GridExportType::Csv, columns);
    writer.begin();
    EXPECT_FALSE(writer.end());
}
