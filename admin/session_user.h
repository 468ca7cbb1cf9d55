#pragma once

#include <QString>

namespace qvr {

// The signed-in user of this run. Before sign-in: "000", level 10, empty name and title.
struct TSessionUser {
    QString UserNo = QStringLiteral("000");
    int UserLevel = 10;
    QString UserName;
    QString UserTitle;
};

inline constexpr int kAdministratorLevel = 10;
inline constexpr const char* kAdministratorNo = "000";

extern TSessionUser SessionUser;

} // namespace qvr
