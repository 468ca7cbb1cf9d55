#pragma once

#include <QByteArray>
#include <QString>

#include <vector>

// The invented claims of the sample accounts and the 835 remittance files that bring them
// in. Everything is derived from the claim's position, so every build makes the same
// files. Days count back from DemoAnchorDate().
namespace qvr {

inline constexpr int kNoFollowUp = 9999;

struct DemoNote {
    int daysBeforeAnchor = 0;
    QString title;
    QString text;
};

struct DemoService {
    QString procedure; // HCPCS/CPT-style code
    qint64 chargeCents = 0;
    qint64 paidCents = 0;
    QString group;  // CAS01 of the line's adjustment ("CO", "PR"); empty: none
    QString reason; // CAS02
    QString remark; // LQ02; empty: none
};

struct DemoClaim {
    QString claimNumber; // CLP01, also the account number ("DEMO10001")
    QString patientLast, patientFirst;
    QString memberId;
    int payer = 0;      // index into DemoPayerNames()
    int remittance = 0; // which file brings it
    QString clpStatus;  // CLP02
    std::vector<DemoService> services;
    int serviceDaysBeforeAnchor = 0;
    int stayDays = 0;

    // As worked by the anchor day.
    int denialType = 1;
    int status = 1;
    int priority = 1;
    bool active = true;
    int followUpDays = kNoFollowUp; // after the anchor day (negative: overdue)
    qint64 recoveredCents = 0;      // won back by the appeal
    int recoveredDaysBeforeAnchor = 0;
    std::vector<DemoNote> notes;
    int letterId = 0; // master letter; 0: none
    int letterDaysBeforeAnchor = 0;
    bool letterPrinted = false;

    qint64 chargeCents() const;
    qint64 paidCents() const;
    qint64 patientCents() const; // the "PR" adjustments
};

struct DemoRemittance {
    QString fileName;
    int daysBeforeAnchor = 0; // the day it arrives and is imported
    QByteArray text;
};

std::vector<DemoClaim> DemoClaims();
const std::vector<QString>& DemoPayerNames();
// The payer ID a payer's checks carry (TRN03), which the import keeps as its payer code.
QString DemoPayerId(int payer);
// The payer group (PayerGroups.ADT) of each payer, as an administrator would sort them.
int DemoPayerGroup(int payer);
// One file per arrival day, one transaction (check) per payer with claims in it.
std::vector<DemoRemittance> DemoRemittances(const std::vector<DemoClaim>& claims);

} // namespace qvr
