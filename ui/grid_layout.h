#pragma once

#include <QString>
#include <QStringList>

class QHeaderView;

namespace qvr {

class IniFile;

// A grid's column layout in one section of a settings file: one key per column, named by
// its field, in the order the columns are shown, with the column's width. Columns the
// section does not name (new ones) keep their place after the saved ones; saved fields
// the grid no longer has are skipped. `fields` gives the field of each logical column.
void SaveGridLayout(const QHeaderView* header, const QStringList& fields, IniFile& ini, const QString& section);
void RestoreGridLayout(QHeaderView* header, const QStringList& fields, const IniFile& ini, const QString& section);

} // namespace qvr
