#pragma once

#include <QList>
#include <QString>

// The audit trail of account work: one PatientTracking.adt row per account viewed, account
// changed, and letter added, viewed, changed or reprinted, written only while the
// installation keeps an audit trail.
namespace qvr {

class Table;

enum class AuditEvent {
    RecordChanged = 1,
    RecordViewed = 2,
    NewLetterAdded = 3,
    LetterViewed = 4,
    LetterChanged = 5,
    LetterReprinted = 6,
};

// One account field as the user sees it: its display label and its value as text.
struct AuditField {
    QString label;
    QString text;
};
// Every field of an account, in field order, calculated fields included.
using AccountSnapshot = QList<AuditField>;

// The "Record Changed" description: one line per field whose text differs from the
// snapshot's field at the same position, lines joined by CR LF. Empty when nothing differs.
QString RecordChangedText(const AccountSnapshot& before, const AccountSnapshot& after);

// Writes one record into `auditTrail` (open on PatientTracking.adt) for the signed-in user
// and the open account group. `letterName` serves the letter events; `before` and `after`
// serve RecordChanged, which writes nothing when no field changed. Does nothing while the
// audit trail is switched off. Failures are swallowed, as the work that caused the event
// must go on; returns whether a record was written.
bool WriteAuditTrail(Table& auditTrail, AuditEvent event, const QString& accountNumber,
                     const QString& letterName = QString(), const AccountSnapshot& before = {},
                     const AccountSnapshot& after = {});
// The same on the data module's shared audit-trail table.
bool WriteAuditTrail(AuditEvent event, const QString& accountNumber, const QString& letterName = QString(),
                     const AccountSnapshot& before = {}, const AccountSnapshot& after = {});

} // namespace qvr
