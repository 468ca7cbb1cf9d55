#pragma once

#include "core/storage/filter.h"

#include <QDate>
#include <QString>

// The account list's View entries and the custom filter, as structured filters on the
// account table (values are bound, so a payer or user name with quotes is only a name).
namespace qvr {

class AccountLookups;
class UserSettings;

enum class AccountView { All = 0, Active = 1, Yours = 2, Custom = 3 };
inline constexpr int kAccountViewCount = 4;
// The View list's entries in order.
QStringList AccountViewNames();
// [Settings] FilterType as a View entry; a number outside the list is "All Accounts".
AccountView AccountViewFromSetting(int filterType);

// The filter of View entries 0 to 2: none, ACTIVE true, USER equal to `userNo`.
Filter AccountViewFilter(AccountView view, const QString& userNo);

// Section [Queue] of the user settings file: the choices of the Patient Account Filter
// dialog. Each use flag is the negation of the stored key (the file keeps "not used").
struct AccountFilterChoices {
    bool useFollowUp = false;
    QString followUpDate; // the locale's short date format, as stored
    QString balance = QStringLiteral("$0.00");
    bool useUser = false;
    QString userName;
    bool useCarrier = false;
    QString carrierName;
    bool useStatus = false;
    QString statusName;
    bool usePriority = false;
    QString priorityName;
    bool useDenial = false;
    QString denialDescription;

    static AccountFilterChoices read(const UserSettings& settings);
    bool write(UserSettings& settings, QString* errorText = nullptr) const;
};

// The custom filter: TOTALCHGS at least the balance, and each criterion in use whose
// stored name still matches a user, payer, status, priority or denial type. A criterion
// whose name no longer matches is left out without a word.
Filter BuildCustomFilter(const AccountFilterChoices& choices, const AccountLookups& lookups);

// A date typed or stored in the locale's short format (two-digit years read as
// 1950..2049), "MM/dd/yyyy" or ISO; null when it is none of these.
QDate ParseShortDate(const QString& text);
// The balance text as an amount (import value cleaner first: "$1,500.00" -> 1500.00);
// false when it does not read as one.
bool ParseBalance(const QString& text, class Money* amount);

} // namespace qvr
