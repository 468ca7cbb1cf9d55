// Until the main window exists, qvr opens its data folder (creating every table file
// from StartFiles/ on first run) and lists the tables with their row counts.
#include "core/data_module.h"
#include "core/storage/table_files.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Quorvane"));
    QCommandLineParser parser;
    parser.addHelpOption();
    QCommandLineOption dataOption(QStringLiteral("data"), QStringLiteral("The data folder."), QStringLiteral("folder"));
    parser.addOption(dataOption);
    parser.process(app);

    const QString programFolder = QCoreApplication::applicationDirPath();
    const QString dataFolder = parser.isSet(dataOption) ? parser.value(dataOption) : programFolder + QStringLiteral("/Data");
    if (!QDir().mkpath(dataFolder)) {
        std::fprintf(stderr, "Unable to create the data folder %s\n", qPrintable(dataFolder));
        return 1;
    }
    qvr::TDM1 dm;
    dm.AdsConnection1.setDataFolder(dataFolder);
    dm.AdsConnection1.setProgramFolder(programFolder);
    std::printf("Data folder: %s\n", qPrintable(dm.AdsConnection1.dataFolder()));
    int failures = 0;
    for (const qvr::TableDef& def : qvr::catalogue()) {
        const QString file = QString::fromLatin1(def.fileName);
        if (file.isEmpty())
            continue;
        qvr::Table table(&dm.AdsConnection1);
        const QString base = file.section(u'.', 0, 0);
        if (!qvr::OpenTableFile(table, base, QString::fromLatin1(def.name), QString::fromLatin1(def.kinds))) {
            ++failures;
            continue;
        }
        std::printf("  %-22s %8lld rows, %3d fields, %2d indexes\n", qPrintable(table.tableName()),
                    static_cast<long long>(table.recordCount()), table.fieldCount(), int(def.indexes.size()));
    }
    return failures == 0 ? 0 : 1;
}
