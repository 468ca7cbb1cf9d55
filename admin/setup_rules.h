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

} // namespace qvr
