#pragma once

#include "core/storage/table.h"

#include <QHash>
#include <QStringList>

#include <optional>

// What the account list shows in place of numbers and IDs: status and priority names,
// user names, denial descriptions, payer details and claim status texts. The reference
// lists are small and read whole into memory; payers may be many, so each payer is read
// by its key the first time a row shows it and kept until the next refresh. A grid thus
// repaints without a single query.
namespace qvr {

inline constexpr const char* kInvalidOrNotSet = "Invalid or not set";

class AccountLookups {
public:
    explicit AccountLookups(Connection& connection);

    // Reads the lists afresh and forgets the payers read so far (the Account Center does
    // this when it becomes the active window, so changes made elsewhere show).
    void refresh();

    // STATTYPEn of the status row; "Invalid or not set" for a number outside 1..20.
    QString statusName(qint64 number) const;
    // LEVELn of the priority row; "Invalid or not set" for a number outside 1..20.
    QString priorityName(qint64 number) const;
    // EMPNAME of the user with that EMPMSNUM; empty when there is none.
    QString userName(const QString& userNo) const;
    // DENIALDESC of that denial type; empty when there is none.
    QString denialDescription(qint64 denialNo) const;
    struct Payer {
        QString name;
        QString address;
        QString contact; // MISC5
    };
    // The payer with that CARRIER (empty fields when none or when the ID is empty).
    const Payer& payer(const QString& carrierId) const;
    // DESC of the claim status code; empty when the code is not listed.
    QString claimStatusText(const QString& code) const;

    // The reverse lookups of the custom filter.
    // The first n whose name equals `name`; 0 when none does.
    int statusNumber(const QString& name) const;
    int priorityNumber(const QString& name) const;
    // The user found by name (index EMPNAME, which ignores case); empty when none.
    QString userNumberByName(const QString& name) const;
    // The payer found by name (index NAME, which ignores case); empty when none.
    QString payerIdByName(const QString& name) const;
    // The first denial type in number order whose description equals `description`.
    std::optional<qint64> denialNumberByDescription(const QString& description) const;

    // Lists for the filter dialog's drop-downs.
    const QStringList& statusNames() const { return m_status; }     // 20 entries, blank ones included
    const QStringList& priorityNames() const { return m_priority; } // 20 entries
    QStringList userNames() const;                                   // in name order
    QStringList denialDescriptions() const;                          // in number order

private:
    Connection& m_connection;
    QStringList m_status;
    QStringList m_priority;
    QList<std::pair<QString, QString>> m_users; // (EMPMSNUM, EMPNAME) in name order
    QHash<QString, QString> m_userNames;
    QList<std::pair<qint64, QString>> m_denials;
    QHash<qint64, QString> m_denialNames;
    QHash<QString, QString> m_claimStatus;
    mutable Table m_payers;
    mutable Table m_payersByName;
    mutable QHash<QString, Payer> m_payerCache;
};

} // namespace qvr
