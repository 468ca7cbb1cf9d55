#include "admin/setup_rules.h"

#include "admin/passwords.h"
#include "admin/session_user.h"
#include "admin/user_rules.h"

#include "core/storage/table.h"
#include "core/storage/transaction.h"

namespace qvr {

namespace {

bool failWith(Table& table, QString* error)
{
    *error = table.lastError();
    return false;
}

bool writeConfig(Table& config, const SetupAnswers& a, QString* error)
{
    const bool found = config.first();
    if (!(found ? config.edit() : config.append()))
        return failWith(config, error);
    config["NAME"].setValue(a.facilityName);
    config["ADDRESS1"].setValue(a.address1);
    config["CITY"].setValue(a.city);
    config["STATE"].setValue(a.state);
    config["ZIP"].setValue(a.zip);
    config["PHONE"].setValue(a.phone);
    return config.post() || failWith(config, error);
}

bool writeUser(Table& users, const SetupAnswers& a, const QString& initials, QString* error)
{
    bool hashed = false;
    const QString password = HashPassword(a.password, &hashed);
    if (!hashed) {
        *error = QStringLiteral("The password could not be stored.");
        return false;
    }
    const QString index = users.indexName();
    users.setIndexName(QStringLiteral("EMPMSNUM"));
    const bool exists = users.findKey({initials});
    users.setIndexName(index);
    if (!(exists ? users.edit() : users.append()))
        return failWith(users, error);
    users["EMPMSNUM"].setValue(initials);
    users["EMPPASS"].setValue(password);
    users["EMPLEVEL"].setValue(kAdministratorLevel);
    users["EMPNAME"].setValue(a.name);
    users["EMPEMAIL"].setValue(a.email);
    return users.post() || failWith(users, error);
}

} // namespace

bool SaveSetup(Table& config, Table& users, const SetupAnswers& answers, QString* error)
{
    const QString initials = answers.initials.trimmed().toUpper();
    Transaction tx({&config, &users});
    if (!tx.isActive()) {
        *error = tx.error();
        return false;
    }
    const bool saved = writeConfig(config, answers, error) &&
                       (initials.isEmpty() || writeUser(users, answers, initials, error));
    if (!saved) {
        config.cancel();
        users.cancel();
        return false;
    }
    if (!tx.commit()) {
        *error = tx.error();
        return false;
    }
    if (!initials.isEmpty()) {
        SessionUser.SettingsNo = SessionSettingsNo();
        SessionUser.UserNo = initials;
        SessionUser.UserLevel = kAdministratorLevel;
        SessionUser.UserName = answers.name;
        SessionUser.UserTitle.clear();
    }
    return true;
}

bool IsSetupWizardDue(bool firstRun, Table& users, int sessionLevel)
{
    if (!firstRun || sessionLevel != kAdministratorLevel || !users.isOpen())
        return false;
    const qint64 rows = users.recordCount();
    if (rows == 0)
        return true;
    if (rows > 1)
        return false;
    const qint64 here = users.rowId();
    const bool onlyAdministrator = users.first() && users["EMPMSNUM"].asString() == QLatin1String(kAdministratorNo);
    if (here != 0)
        users.locateRowId(here);
    return onlyAdministrator;
}

} // namespace qvr
