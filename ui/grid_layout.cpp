#include "ui/grid_layout.h"

#include "core/settings/ini_file.h"

#include <QHeaderView>

namespace qvr {

void SaveGridLayout(const QHeaderView* header, const QStringList& fields, IniFile& ini, const QString& section)
{
    QList<IniEntry> entries;
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        if (logical < 0 || logical >= fields.size() || header->isSectionHidden(logical))
            continue;
        entries.append({fields[logical], QString::number(header->sectionSize(logical))});
    }
    ini.writeSection(section, entries);
}

void RestoreGridLayout(QHeaderView* header, const QStringList& fields, const IniFile& ini, const QString& section)
{
    int target = 0;
    for (const IniEntry& entry : ini.readSection(section)) {
        const int logical = int(fields.indexOf(entry.key.trimmed().toUpper()));
        if (logical < 0 || logical >= header->count())
            continue;
        const int from = header->visualIndex(logical);
        if (from < target)
            continue; // named twice: the first place counts
        header->moveSection(from, target++);
        bool ok = false;
        const int width = entry.value.toInt(&ok);
        // A width no screen would show is a damaged entry, not a wish.
        if (ok && width >= 8 && width <= 4000)
            header->resizeSection(logical, width);
    }
}

} // namespace qvr
