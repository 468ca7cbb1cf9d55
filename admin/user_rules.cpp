#include "admin/user_rules.h"

#include "admin/passwords.h"
#include "admin/session_user.h"

namespace qvr {

bool IsUsableUserFileNo(const QString& userNo)
{
    if (userNo.trimmed().isEmpty() || userNo.startsWith(u'.'))
        return false;
    for (const QChar c : userNo) {
        if (c.category() == QChar::Other_Control || QStringView(u"/\\:*?\"<>|").contains(c))
            return false;
    }
    return true;
}

NewUserCheck CheckNewUserNumber(Table& users, const QString& number)
{
    const QString key = number.trimmed().toUpper();
    if (key.isEmpty())
        return NewUserCheck::Blank;
    if (!IsUsableUserFileNo(key))
        return NewUserCheck::Unusable;
    // findKey leaves the cursor where it was on a miss, which is what the window wants.
    const qint64 here = users.rowId();
    const bool exists = users.findKey({key});
    if (exists && here != 0)
        users.locateRowId(here);
    return exists ? NewUserCheck::Exists : NewUserCheck::Ok;
}

bool BeginNewUser(Table& users, const QString& number, const QString& name)
{
    if (!users.append())
        return false;
    users["EMPMSNUM"].setValue(number.trimmed().toUpper());
    users["EMPNAME"].setValue(name);
    users["EMPLEVEL"].setValue(kAdministratorLevel);
    users["EMPLOGINS"].setValue(0);
    return true;
}

bool IsAdministratorRow(const QString& userNo) { return userNo == QLatin1String(kAdministratorNo); }

bool ApplyPasswordEntry(Table& users, bool edited, const QString& text)
{
    if (!edited)
        return true;
    bool ok = true;
    const QString stored = HashPassword(text, &ok);
    if (!ok)
        return false;
    users["EMPPASS"].setValue(stored);
    return true;
}

} // namespace qvr
