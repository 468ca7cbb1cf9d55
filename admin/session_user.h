#pragma once

#include <QString>

namespace qvr {

// The signed-in user of this run. Before sign-in: "000", level 10, empty name and title.
struct TSessionUser {
    QString UserNo = QStringLiteral("000");
    int UserLevel = 10;
    QString UserName;
    QString UserTitle;
    // The user whose settings file the session uses: the one who signed in, also when the
    // setup wizard then makes the session run as another user. Empty before sign-in.
    QString SettingsNo;
};

inline constexpr int kAdministratorLevel = 10;
inline constexpr const char* kAdministratorNo = "000";

extern TSessionUser SessionUser;

// The user number that names the session's settings file.
inline QString SessionSettingsNo() { return SessionUser.SettingsNo.isEmpty() ? SessionUser.UserNo : SessionUser.SettingsNo; }

} // namespace qvr
