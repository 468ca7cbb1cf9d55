#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <QTime>

#include <array>

class QTextCursor;
class QTextDocument;

namespace qvr {

class Table;

// A merge keyword stands in a letter as "[~" + its name + "~]". Keyword numbers are the
// slots of the merge value table; 44, 45 and 52 belong to no keyword.
inline constexpr int kMergeSlotCount = 76;
// Slot values, keyword markers and inserted markers are cut to this many characters.
inline constexpr int kMergeTextMax = 255;

struct MergeKeyword {
    int number;
    const char* name;
    // Recognised in letters but not offered by the Field Keywords picker.
    bool hidden;
    // The slot read instead when the letter payer is secondary; 0 when there is none.
    int secondarySlot;
};

// Every keyword, in the order of their numbers.
const std::array<MergeKeyword, 73>& MergeKeywords();

// The values of one account, one text per slot (1 to kMergeSlotCount). Process-wide: the
// editor and the batch gather into it and merge from it; it keeps the last account's
// values until the next gathering.
class MergeValueTable {
public:
    void clear();
    // Cut to kMergeTextMax characters (never between the halves of a surrogate pair).
    void set(int slot, const QString& value);
    QString value(int slot) const;

private:
    std::array<QString, kMergeSlotCount + 1> m_slots;
};

extern MergeValueTable MergeValues;
// 1 (primary) or 2 (secondary): which policy's payer the policy #1 keywords speak of.
// Read at look-up, not at gathering.
extern int LetterPayer;
// True: the provider keywords take the provider of the configuration; false: the one
// stored with the account group.
extern bool UseConfigProvider;

// Clears MergeValues and fills it for the account on which `account` stands: its payers
// found in `payers` by their codes, the provider from `configuration` (its current row) or
// from the group `groupName` in `accountGroups` as UseConfigProvider says, the user
// fields of `userFields` when its current row is this account's, and the signed-in user.
// Missing payers, group or user fields give empty values. Moves the cursors of `payers`
// and `accountGroups` (and sets their indexes to CARRIER and ACTGRPNAME).
void LoadMergeValues(Table& account, Table& payers, Table& configuration, const QString& groupName, Table& userFields,
                     Table& accountGroups);

// With `number` 1 to 76: that keyword's canonical name into *name and its value into
// *value. With 0: the keyword named *name (exactly, case and blanks count; a marker
// "[~...~]" is unwrapped), then the same. The value follows LetterPayer. False for the
// numbers without a keyword and for an unknown name; the outputs are then unchanged.
bool LookupMergeKeyword(int number, QString* name, QString* value);

// Replaces every marker of `keyword` (a name, or a marker when it begins with "[~") in the
// document with `value`, as plain text: whatever the value holds (braces, backslashes,
// RTF control words) stands in the letter as typed. Matches ignore case and lie within
// one paragraph; a value is never searched by the pass that inserted it. The document
// lays itself out again as it changes. Returns the number of markers replaced.
int ReplaceMergeKeyword(QTextDocument& document, const QString& keyword, const QString& value);

// The full merge with MergeValues: one pass per keyword in the order of the numbers, so a
// value that holds a marker of a later keyword is merged by that later pass, one of an
// earlier keyword stays as typed. Unknown, unclosed and paragraph-spanning markers stay;
// markers of empty values disappear. One undo step. Returns the markers replaced.
int MergeLetter(QTextDocument& document);

// The items of the Field Keywords picker: section headers (beginning with blanks),
// keyword names and empty separators.
QStringList KeywordPickerItems();

// The marker the picker inserts for one of its items; empty for a header or a separator.
QString KeywordMarkerForItem(const QString& item);

// Inserts the marker of a picker item at the cursor, in the cursor's character format;
// with `mergeNow` (an account letter) every marker of that keyword in the document is
// then merged at once. False when the item gives no marker and nothing was inserted.
bool InsertMergeKeyword(QTextCursor& cursor, const QString& item, bool mergeNow);

// Formats of the values, by the locale in force: currency with two decimals (an empty
// amount is zero), the short date with a four-digit year, the long date, and the long
// time without the time zone. Empty texts for invalid dates and times.
QString MergeCurrency(double amount);
QString MergeShortDate(const QDate& date);
QString MergeLongDate(const QDate& date);
QString MergeLongTime(const QTime& time);

} // namespace qvr
