#pragma once

#include "core/storage/money.h"

#include <QDate>
#include <QString>

namespace qvr {

// The conversions of imported column values. Each returns false when the text cannot be
// read as its kind; the import then leaves that field alone and counts the value as
// dropped. An empty (blank) text is read, as "nothing": no date, 0, off.

// Amounts: "$1,234.50" -> 1234.50, "(1,234.50)" and "-12" -> negative, "" -> 0. Only the
// digits and the full stop count (a parenthesis or a minus anywhere makes it negative);
// a text without any digit, or with two full stops, is not an amount (value 0).
bool ImportNumber(const QString& text, Money* value);

// Dates, in the forms other systems write them:
// - with "/" or "-": month, day and year ("3/5/26", "03-05-2026") or an ISO year-month-day
//   ("2026-03-05"); a time after the date ("03/05/2026 00:00:00") is ignored;
// - eight digits CCYYMMDD ("20260305") or six digits YYMMDD ("260305").
// A two-digit year falls in the window of ExpandTwoDigitYear around currentYear, the same
// rule as for typed dates. Impossible dates (2/30) and any other form are refused.
bool ImportDate(const QString& text, QDate* date, int currentYear);

// On/off fields: a case-insensitive beginning of "True"/"False" or "Yes"/"No", or 1 / 0.
bool ImportOnOff(const QString& text, bool* value);

// Whole-number codes (status type, denial type, priority level).
bool ImportInteger(const QString& text, qint64* value);

} // namespace qvr
