#include "accounts/audit_trail.h"

#include "admin/session_user.h"
#include "core/data_module.h"
#include "core/helpers/date_helpers.h"
#include "core/process_signals.h"
#include "core/process_state.h"
#include "core/storage/table.h"

namespace qvr {

QString RecordChangedText(const AccountSnapshot& before, const AccountSnapshot& after)
{
    QStringList lines;
    const qsizetype count = std::min(before.size(), after.size());
    for (qsizetype i = 0; i < count; ++i) {
        if (before[i].text != after[i].text) {
            lines.append(after[i].label + QStringLiteral(":[") + before[i].text + QStringLiteral("] Changed to [") +
                         after[i].text + u']');
        }
    }
    return lines.join(QStringLiteral("\r\n"));
}

namespace {

struct EventText {
    const char* type;
    const char* description; // the letter name follows it for the letter events
};

EventText eventText(AuditEvent event)
{
    switch (event) {
    case AuditEvent::RecordChanged:
        return {"Record Changed", ""};
    case AuditEvent::RecordViewed:
        return {"Record Viewed", "Account viewed.  No changes made."};
    case AuditEvent::NewLetterAdded:
        return {"New Letter Added", "New Letter Added: "};
    case AuditEvent::LetterViewed:
        return {"Letter Viewed", "Letter Viewed: "};
    case AuditEvent::LetterChanged:
        return {"Letter Changed", "Letter Changed: "};
    case AuditEvent::LetterReprinted:
        return {"Letter Reprinted", "Letter Reprinted: "};
    }
    return {"", ""};
}

} // namespace

bool WriteAuditTrail(Table& auditTrail, AuditEvent event, const QString& accountNumber, const QString& letterName,
                     const AccountSnapshot& before, const AccountSnapshot& after)
{
    if (!Hipaa.AuditTrailOn || !auditTrail.isOpen())
        return false;
    const EventText text = eventText(event);
    QString description;
    if (event == AuditEvent::RecordChanged) {
        description = RecordChangedText(before, after);
        if (description.isEmpty())
            return false;
    } else {
        description = QString::fromLatin1(text.description);
        if (event != AuditEvent::RecordViewed)
            description += letterName;
    }
    if (auditTrail.state() != Table::State::Browse)
        auditTrail.cancel();
    if (!auditTrail.append())
        return false;
    auditTrail["TRUSER"].setValue(SessionUser.UserNo);
    auditTrail["TRDATE"].setValue(Today());
    auditTrail["TRACCOUNT"].setValue(accountNumber);
    auditTrail["TRDESC"].setValue(QString::fromLatin1(text.type));
    auditTrail["TRDESCL"].setValue(description);
    auditTrail["TRACTGROUP"].setValue(CurrentGroupName);
    if (auditTrail.post())
        return true;
    auditTrail.cancel();
    return false;
}

bool WriteAuditTrail(AuditEvent event, const QString& accountNumber, const QString& letterName,
                     const AccountSnapshot& before, const AccountSnapshot& after)
{
    TDM1* dm = DM1();
    return dm && WriteAuditTrail(*dm->TblAuditTrail, event, accountNumber, letterName, before, after);
}

} // namespace qvr
