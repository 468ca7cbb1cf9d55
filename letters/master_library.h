#pragma once

#include <QString>

// The rules of the master letter library that do not depend on a window: system entries
// (DEFAULT true) are read, printed and copied but never changed or deleted; office letters
// are numbered from kFirstUserLetterId upward. Each function works on the current row of
// the table it is given and leaves that table on its current index.

namespace qvr {

class Table;

inline constexpr int kFirstUserLetterId = 5000;

// The library's maintenance mode: system letters may be edited while it is on. Process-wide,
// switched off whenever the Master Appeal Letters window is created.
extern bool LetterAdminMode;

namespace librarytext {
inline constexpr const char* LetterNotEditable = "The selected Letter is used by the system and cannot be modified.  "
                                                 "Only Letters which were added by you can be modified.";
inline constexpr const char* LetterNotDeletable = "The selected Letter is used by the system and cannot be deleted.  "
                                                  "Only Letters which were added by you can be deleted.";
inline constexpr const char* CategoryNotDeletable =
    "The selected Category is used by the system and cannot be deleted.  "
    "Only Categories which were added by you can be deleted.";
inline constexpr const char* SubcategoryNotDeletable =
    "The selected Subcategory is used by the system and cannot be deleted.  "
    "Only Subcategories which were added by you can be deleted.";
inline constexpr const char* LetterNameTaken =
    "A Letter with the same Name already exists.  Please select another Name.";
inline constexpr const char* CategoryIdTaken =
    "A Category with the same Identifier already exists.  Please select another Identifier.";
inline constexpr const char* SubcategoryIdTaken =
    "A Subcategory with the same Identifier already exists.  Please select another Identifier.";
} // namespace librarytext

// The highest letter number in the library plus one, but at least kFirstUserLetterId.
int NextUserLetterId(Table& letters);

// Empty when the current letter may be edited (an office letter, or any letter while the
// maintenance mode is on); otherwise the refusal to show.
QString LetterEditRefusal(Table& letters, bool adminMode);
QString LetterDeleteRefusal(Table& letters);
QString CategoryDeleteRefusal(Table& categories);
QString SubcategoryDeleteRefusal(Table& subcategories);

// Appends an office letter filed under the category and subcategory, with a copy of the
// template of the letter named `copyFrom` (none when empty). The new letter is current.
// False with *message set when the name is taken (exact match) or the table refuses.
bool AddOfficeLetter(Table& letters, const QString& catIdent, const QString& subIdent, const QString& name,
                     const QString& copyFrom, QString* message);

// Appends an office category or subcategory; false with *message when the identifier is
// already used (compared exactly, case included).
bool AddOfficeCategory(Table& categories, const QString& ident, const QString& name, QString* message);
bool AddOfficeSubcategory(Table& subcategories, const QString& catIdent, const QString& ident, const QString& name,
                          QString* message);

// Deletes the current subcategory with every letter filed under it (system letters too).
bool RemoveSubcategoryAndLetters(Table& subcategories, Table& letters);
// Deletes the current category with its subcategories and their letters.
bool RemoveCategoryAndContents(Table& categories, Table& subcategories, Table& letters);

} // namespace qvr
