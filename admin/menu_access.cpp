#include "admin/menu_access.h"

#include "admin/session_user.h"

#include "core/data_module.h"
#include "core/services/message_service.h"
#include "core/storage/table_files.h"

namespace qvr {

bool MenuAccessAllowed(Table& menu, int userLevel, const QString& number)
{
    if (userLevel >= kAdministratorLevel)
        return true;
    if (!menu.findKey({number}))
        return true;
    return userLevel >= menu["MENU_ACCES"].asInteger();
}

bool HasMenuAccess(const QString& number)
{
    if (SessionUser.UserLevel >= kAdministratorLevel)
        return true;
    TDM1* dm = DM1();
    if (!dm)
        return false;
    // A table of its own, read fresh: the shared one may be mid-edit in Menu Security.
    Table menu(&dm->AdsConnection1);
    menu.setIndexName(QStringLiteral("KEY"));
    if (!OpenMenu(menu))
        return false;
    if (MenuAccessAllowed(menu, SessionUser.UserLevel, number))
        return true;
    inform(QString::fromLatin1(kNoAccessMessage));
    return false;
}

} // namespace qvr
