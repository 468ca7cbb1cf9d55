#pragma once

#include "core/storage/table.h"

namespace qvr {

// The refusal shown by HasMenuAccess.
inline constexpr const char* kNoAccessMessage = "You do not have the required access level for this option.";

// The rule alone, without a message: level 10 passes, a number without a Menu.adt row
// passes, otherwise the level must reach the row's MENU_ACCES. `menu` is open on "KEY".
bool MenuAccessAllowed(Table& menu, int userLevel, const QString& number);

// The check every guarded command makes with its menu security number, for SessionUser
// and the Menu.adt of the data module's connection; informs the user when refused. When
// Menu.adt cannot be read the command is refused.
bool HasMenuAccess(const QString& number);

} // namespace qvr
