#pragma once

#include <QString>

namespace qvr {

class Table;

// What the first-start wizard asks for.
struct SetupAnswers {
    QString initials; // blank: no user is made or changed
    QString name;
    QString password; // clear text as typed; stored hashed
    QString email;
    QString facilityName;
    QString address1;
    QString city;
    QString state;
    QString zip;
    QString phone;
};

// Saves the facility into the config row and, when initials were given, makes that user
// (or the existing user with those initials) a level-10 user with the given name,
// password and e-mail. Both files change together or not at all. On success the session
// runs as that user from now on. False with `error` set when anything failed.
bool SaveSetup(Table& config, Table& users, const SetupAnswers& answers, QString* error);

// Whether the wizard belongs to this start: the first-start date was missing, the folder
// has no user but the administrator, and the session runs at level 10. A QVRGlobal.cfg
// that was emptied or lost on a folder in use also looks like a first start; the wizard
// must not come back there, least of all to a user who could make himself level 10 with
// it. `users` is open; its cursor is left where it was.
bool IsSetupWizardDue(bool firstRun, Table& users, int sessionLevel);

} // namespace qvr
