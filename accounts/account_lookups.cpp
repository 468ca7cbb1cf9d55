#include "accounts/account_lookups.h"

#include "core/storage/table_files.h"

namespace qvr {

namespace {

// The names of the single row of stattype.adt or plevels.adt, fields prefix1..prefix20.
QStringList numberedNames(Connection& connection, bool (*opener)(Table&), const char* prefix)
{
    QStringList names;
    Table t(&connection);
    if (opener(t) && t.first()) {
        for (int i = 1; i <= 20; ++i)
            names << t[QStringLiteral("%1%2").arg(QLatin1String(prefix)).arg(i)].asString();
    }
    while (names.size() < 20)
        names << QString();
    return names;
}

} // namespace

AccountLookups::AccountLookups(Connection& connection)
    : m_connection(connection), m_payers(&connection), m_payersByName(&connection)
{
    m_payers.setIndexName(QStringLiteral("CARRIER"));
    m_payersByName.setIndexName(QStringLiteral("NAME"));
    refresh();
}

void AccountLookups::refresh()
{
    m_status = numberedNames(m_connection, OpenStatusTypes, "STATTYPE");
    m_priority = numberedNames(m_connection, OpenPriorityLevels, "LEVEL");

    m_users.clear();
    m_userNames.clear();
    {
        Table users(&m_connection);
        users.setIndexName(QStringLiteral("EMPNAME"));
        if (OpenUsers(users)) {
            for (bool ok = users.first(); ok; ok = users.next()) {
                const QString no = users["EMPMSNUM"].asString();
                const QString name = users["EMPNAME"].asString();
                m_users.append({no, name});
                m_userNames.insert(no, name);
            }
        }
    }
    m_denials.clear();
    m_denialNames.clear();
    {
        Table denials(&m_connection);
        denials.setIndexName(QStringLiteral("DENIALNO"));
        if (OpenDenialTypes(denials)) {
            for (bool ok = denials.first(); ok; ok = denials.next()) {
                const qint64 no = denials["DENIALNO"].asInteger();
                const QString desc = denials["DENIALDESC"].asString();
                m_denials.append({no, desc});
                if (!m_denialNames.contains(no))
                    m_denialNames.insert(no, desc);
            }
        }
    }
    m_claimStatus.clear();
    {
        Table codes(&m_connection);
        codes.setIndexName(QStringLiteral("CODE"));
        if (OpenAnsiCLP02(codes)) {
            for (bool ok = codes.first(); ok; ok = codes.next()) {
                const QString code = codes["CODE"].asString();
                if (!m_claimStatus.contains(code))
                    m_claimStatus.insert(code, codes["DESC"].asString());
            }
        }
    }
    m_payerCache.clear();
    // Reopened so that the next read sees what other workstations posted.
    m_payers.close();
    m_payersByName.close();
    OpenCarriers(m_payers);
    OpenCarriers(m_payersByName);
}

QString AccountLookups::statusName(qint64 number) const
{
    return number >= 1 && number <= 20 ? m_status[number - 1] : QString::fromLatin1(kInvalidOrNotSet);
}

QString AccountLookups::priorityName(qint64 number) const
{
    return number >= 1 && number <= 20 ? m_priority[number - 1] : QString::fromLatin1(kInvalidOrNotSet);
}

QString AccountLookups::userName(const QString& userNo) const
{
    return m_userNames.value(userNo);
}

QString AccountLookups::denialDescription(qint64 denialNo) const
{
    return m_denialNames.value(denialNo);
}

const AccountLookups::Payer& AccountLookups::payer(const QString& carrierId) const
{
    static const Payer none;
    if (carrierId.isEmpty())
        return none;
    auto it = m_payerCache.constFind(carrierId);
    if (it != m_payerCache.constEnd())
        return *it;
    Payer p;
    if (m_payers.isOpen() && m_payers.findKey({carrierId}))
        p = {m_payers["NAME"].asString(), m_payers["ADDRESS"].asString(), m_payers["MISC5"].asString()};
    return *m_payerCache.insert(carrierId, p);
}

QString AccountLookups::claimStatusText(const QString& code) const
{
    return code.isEmpty() ? QString() : m_claimStatus.value(code);
}

int AccountLookups::statusNumber(const QString& name) const
{
    const qsizetype i = m_status.indexOf(name);
    return i < 0 ? 0 : int(i) + 1;
}

int AccountLookups::priorityNumber(const QString& name) const
{
    const qsizetype i = m_priority.indexOf(name);
    return i < 0 ? 0 : int(i) + 1;
}

QString AccountLookups::userNumberByName(const QString& name) const
{
    for (const auto& [no, userName] : m_users) {
        if (userName.compare(name, Qt::CaseInsensitive) == 0)
            return no;
    }
    return {};
}

QString AccountLookups::payerIdByName(const QString& name) const
{
    if (name.isEmpty() || !m_payersByName.isOpen() || !m_payersByName.findKey({name}))
        return {};
    return m_payersByName["CARRIER"].asString();
}

std::optional<qint64> AccountLookups::denialNumberByDescription(const QString& description) const
{
    for (const auto& [no, desc] : m_denials) {
        if (desc == description)
            return no;
    }
    return std::nullopt;
}

QStringList AccountLookups::userNames() const
{
    QStringList names;
    for (const auto& u : m_users)
        names << u.second;
    return names;
}

QStringList AccountLookups::denialDescriptions() const
{
    QStringList names;
    for (const auto& d : m_denials)
        names << d.second;
    return names;
}

} // namespace qvr
