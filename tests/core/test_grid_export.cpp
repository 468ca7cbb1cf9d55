// Grid export: each kind of file keeps a value with separators, quotes, line breaks and
// markup in its own cell, as a spreadsheet program reads it back.
#include "core/helpers/grid_export.h"

#include <QBuffer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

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
                               "C;Y2;X1;K\"a, \"b\";;\x1b :c <d> & e\"\r\nC;Y2;X2;K\"12.50\"\r\n"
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

// What the export writes, the spreadsheet program reads back into the same cells: each file
// is converted to CSV by LibreOffice Calc and compared cell by cell.
TEST(GridExport, LibreOfficeReadsTheSameCells)
{
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (soffice.isEmpty())
        GTEST_SKIP() << "LibreOffice is not installed";
    QTemporaryDir dir;
    const QList<GridExportColumn> columns{{QStringLiteral("Note"), 30}, {QStringLiteral("Code"), 8}};
    const QList<QStringList> rows{{QStringLiteral("a, \"b\"; c\nsecond line <d> & e \u00e9"), QStringLiteral("A-12")},
                                  {QStringLiteral("Plain"), QString()}};
    const struct {
        GridExportType type;
        const char* inFilter;
    } cases[] = {{GridExportType::Csv, "CSV:44,34,76"},
                 {GridExportType::Html, "HTML (StarCalc)"},
                 {GridExportType::Sylk, "SYLK"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.type));
        const QString name = QStringLiteral("grid%1.%2").arg(int(c.type)).arg(GridExportExtension(c.type));
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        GridExportWriter writer(&file, c.type, columns);
        writer.begin();
        for (const QStringList& r : rows)
            writer.row(r);
        ASSERT_TRUE(writer.end());
        file.close();

        QProcess office;
        office.setWorkingDirectory(dir.path());
        office.start(soffice, {QStringLiteral("-env:UserInstallation=file://") + dir.filePath(QStringLiteral("profile")),
                               QStringLiteral("--headless"), QStringLiteral("--infilter=") + QLatin1String(c.inFilter),
                               QStringLiteral("--convert-to"),
                               QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76"), QStringLiteral("--outdir"),
                               dir.filePath(QStringLiteral("out")), name});
        ASSERT_TRUE(office.waitForFinished(180000));
        QFile converted(dir.filePath(QStringLiteral("out/grid%1.csv").arg(int(c.type))));
        ASSERT_TRUE(converted.open(QIODevice::ReadOnly)) << office.readAllStandardError().constData();
        const QString text = QString::fromUtf8(converted.readAll());
        EXPECT_EQ(text, QStringLiteral("Note,Code\n\"a, \"\"b\"\"; c\nsecond line <d> & e \u00e9\",A-12\nPlain,\n"))
            << text.toStdString();
    }
}
