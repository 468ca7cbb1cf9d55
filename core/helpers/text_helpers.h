#pragma once

#include <QString>
#include <QStringView>

namespace qvr {

// Character positions are 1-based, as in the stored letter and import settings.
int TextLength(QStringView text);
QString LeftText(const QString& text, int count);
QString RightText(const QString& text, int count);
QString MidText(const QString& text, int position, int count);
int PosOf(QStringView part, QStringView text); // 0 when absent
QString Spaces(int count);
// Cut to width, or padded with blanks up to width (fixed-width export).
QString FitToWidth(const QString& text, int width);

QString IntToText(qint64 value);
// Leading-number value: blanks skipped, optional sign, decimal digits or hexadecimal after
// "$", "x" or "0x"; stops at the first character that does not belong. Saturates at the
// limits of int instead of overflowing.
int TextToInt(QStringView text);
// Strict form: the whole text (leading blanks allowed) must be one whole number in the
// TextToInt notation and fit an int; false leaves value untouched.
bool parseWholeNumber(QStringView text, int* value);

int FirstCharCode(QStringView text); // 0 for an empty text

// Replaces searched by replacement, starting again from the beginning after each
// replacement until none is left. A replacement that contains the searched text (or an
// empty searched text) would never finish: then every occurrence is replaced once, *ok is
// set to false and a warning is logged.
QString ReplaceAll(const QString& searched, const QString& replacement, const QString& text, bool* ok = nullptr);

// Import value cleaner: "$1,234.50" -> "1234.50", "(12.00)" -> "-12.00", "" -> "0".
QString CleanImportValue(const QString& text);

// Field n (1-based) of a tab-separated text; empty when missing. Input and result are
// limited to 255 characters.
QString TabField(const QString& text, int n);

} // namespace qvr
