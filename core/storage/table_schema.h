#pragma once

#include "core/storage/catalogue.h"
#include "core/storage/sqlite_db.h"

#include <QVariant>

namespace qvr {

// Hidden bookkeeping columns of every table file: a stable row id (VACUUM keeps an
// INTEGER PRIMARY KEY) and the row version that detects edits made by someone else.
inline constexpr char kRowIdColumn[] = "_ROWID";
inline constexpr char kVersionColumn[] = "_VER";

// True when the file declares the field's column to compare without case (a text field
// that is a key of an index marked noCase).
bool fieldIsNoCase(const TableDef& def, const FieldDef& field);
QByteArray columnDefinition(const TableDef& def, const FieldDef& field);
QByteArray createTableSql(const TableDef& def, const QString& schema = QStringLiteral("main"));
QByteArray createIndexSql(const TableDef& def, const IndexDef& index, const QString& schema = QStringLiteral("main"));
// Index names the storage layer adds on its own (one per auto-increment field without one).
QList<QByteArray> implicitIndexSql(const TableDef& def, const QString& schema = QStringLiteral("main"));

// Creates a new file holding the table and its indexes.
bool createTableFile(const QString& path, const TableDef& def, QString* error);

// The empty value of a field type as the program sees it (empty text, 0, false, no date).
QVariant emptyValue(FieldType type);
// Converts what a caller assigns to the field's own representation, cutting text to width.
QVariant normaliseValue(const FieldDef& field, const QVariant& value);
void bindValue(Statement& st, int param, FieldType type, const QVariant& value);
QVariant readValue(const Statement& st, int col, FieldType type);

} // namespace qvr
