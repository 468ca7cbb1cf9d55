#pragma once

#include "core/storage/connection.h"

#include <QTemporaryDir>

namespace qvr::test {

// A fresh, empty data folder for one test, with a connection whose program folder is
// the build's (so StartFiles/ is the generated one). Table files appear in it from
// their templates as tests open them.
class TestDataFolder {
public:
    TestDataFolder();
    QString path() const { return m_dir.path() + u'/'; }
    QString file(const QString& relative) const { return m_dir.path() + u'/' + relative; }
    Connection& connection() { return m_connection; }
    // A new connection, as the next start of the program would make: no file handles
    // kept from before. Tables bound to the old connection must be closed first.
    void restart() { m_connection = Connection(m_dir.path(), QStringLiteral(QVR_PROGRAM_DIR)); }
    // Copies a template of StartFiles/ into the data folder under the given name.
    bool installTemplate(const QString& templateName, const QString& fileName);

private:
    QTemporaryDir m_dir;
    Connection m_connection;
};

// Runs one SQL statement against a file with a connection of its own (outside the
// storage layer), for arranging damage and checking results as sqlite3 would.
bool sqlExec(const QString& path, const QString& sql);
// The first column of the first row, or an empty variant.
QVariant sqlValue(const QString& path, const QString& sql);

} // namespace qvr::test
