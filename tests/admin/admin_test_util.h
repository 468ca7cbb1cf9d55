#pragma once

#include "core/storage/connection.h"
#include "core/storage/table.h"
#include "core/storage/table_files.h"

#include <QString>
#include <gtest/gtest.h>

namespace qvr::test {

// Adds a user row; `password` is stored as given (clear text plays an older data folder).
inline void addUser(Connection& conn, const QString& no, const QString& name, int level, const QString& password)
{
    Table users(&conn);
    ASSERT_TRUE(OpenUsersTable(users, QStringLiteral("EMPMSNUM")));
    ASSERT_TRUE(users.append());
    users["EMPMSNUM"].setValue(no);
    users["EMPNAME"].setValue(name);
    users["EMPLEVEL"].setValue(level);
    users["EMPPASS"].setValue(password);
    ASSERT_TRUE(users.post());
}

} // namespace qvr::test
