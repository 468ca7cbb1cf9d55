#pragma once

// Another workstation signed in, as a child routine (support/child_process.h): args are
// the data folder and the user number. It prints "ready" once signed in and stays signed
// in until its standard input closes or it is killed. Register it in the test program:
//   const bool reg = qvr::test::registerChild("signed-in", qvr::test::SignedInSession);
#include "admin/in_use.h"
#include "core/storage/connection.h"

#include <QStringList>

#include <cstdio>

namespace qvr::test {

inline int SignedInSession(const QStringList& args)
{
    Connection conn(args.value(0), QStringLiteral(QVR_PROGRAM_DIR));
    TInUseSession session(&conn);
    if (!session.claim(args.value(1)))
        return 1;
    std::printf("ready\n");
    std::fflush(stdout);
    char line[8];
    while (std::fgets(line, sizeof line, stdin)) {
    }
    return 0;
}

} // namespace qvr::test
