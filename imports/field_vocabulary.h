#pragma once

#include <QString>
#include <QStringList>

#include <vector>

namespace qvr {

// What a column of an import file turns into.
enum class TargetKind {
    Account,     // a field of the account row
    UserField,   // a field of the account's user-field row
    Note,        // a field of the note row
    NoteDetail,  // appended as a line to the note's text
    Buffer,      // kept for the line and composed afterwards (names, addresses, payers)
    Placeholder, // a column that is not imported
};

enum class ValueKind { Text, Date, Number, Integer, OnOff };

// The per-line buffers that are composed into fields after a line is read.
enum class LineBuffer {
    None = -1,
    PatientAddress1,
    PatientAddress2,
    PatientAddress3,
    FirstName,
    LastName,
    City,
    State,
    Zip,
    // Per policy p (0..2): PayerId + p * kPolicyStride and so on.
    PayerId,
    PolicyAddress1,
    PolicyAddress2,
    PolicyAddress3,
    PolicyPhone,
    PolicyFax,
    Count = PayerId + 3 * 6,
};
constexpr int kPolicyStride = 6;

struct ImportTarget {
    QString name; // display name in the set files
    TargetKind kind = TargetKind::Placeholder;
    ValueKind value = ValueKind::Text;
    QString field;   // the table field, or the field a buffer ends in (POLICY1CAR)
    int buffer = -1; // LineBuffer index for Buffer targets
};

// The two lists of importable fields: accounts (95) and notes (14), in no particular
// order (the editor shows them sorted).
const std::vector<ImportTarget>& AccountImportTargets();
const std::vector<ImportTarget>& NoteImportTargets();
// The target of a display name in the list of the record kind; null when not in it.
const ImportTarget* FindImportTarget(const QString& name, bool notes);
QStringList ImportFieldNames(bool notes); // sorted
bool IsPlaceholderName(const QString& name);

} // namespace qvr
