#pragma once

#include "core/storage/table.h"

namespace qvr {

// Create New User: the number is checked before the row is made.
enum class NewUserCheck { Ok, Blank, Exists, Unusable };
NewUserCheck CheckNewUserNumber(Table& users, const QString& number);

// True when a user number can name the user's own files in Users/ (settings, notes):
// not blank and nothing that would lead the path elsewhere ("..", separators, drive
// letters). users.adt takes any three characters, so this is checked before a number
// becomes part of a path.
bool IsUsableUserFileNo(const QString& userNo);

// Starts the new row (insert state, not yet posted): number, name, access level 10.
// Posting it is up to the Properties dialog that follows; cancelling leaves no row.
bool BeginNewUser(Table& users, const QString& number, const QString& name);

// The administrator row cannot be deleted, renamed or given another level.
bool IsAdministratorRow(const QString& userNo);

// What the Password box of User Properties holds when OK is pressed: untouched keeps the
// stored password, emptied removes it, anything else becomes the new password (hashed).
// The row must be in edit or insert state. False when the password could not be hashed.
bool ApplyPasswordEntry(Table& users, bool edited, const QString& text);

} // namespace qvr
