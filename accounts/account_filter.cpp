#include "accounts/account_filter.h"

#include "accounts/account_lookups.h"

#include "core/helpers/text_helpers.h"
#include "core/settings/settings.h"
#include "core/storage/money.h"

#include <QLocale>

namespace qvr {

QStringList AccountViewNames()
{
    return {QStringLiteral("All Accounts"), QStringLiteral("Active Accounts"), QStringLiteral("Your Accounts"),
            QStringLiteral("Custom Filter...")};
}

AccountView AccountViewFromSetting(int filterType)
{
    return filterType >= 0 && filterType < kAccountViewCount ? AccountView(filterType) : AccountView::All;
}

Filter AccountViewFilter(AccountView view, const QString& userNo)
{
    switch (view) {
    case AccountView::Active:
        return Filter::equal(QStringLiteral("ACTIVE"), true);
    case AccountView::Yours:
        return Filter::equal(QStringLiteral("USER"), userNo);
    default:
        return {};
    }
}

AccountFilterChoices AccountFilterChoices::read(const UserSettings& s)
{
    AccountFilterChoices c;
    c.useFollowUp = !s.get(userkey::QueueFUDateType);
    c.followUpDate = s.queueFUDate();
    c.balance = s.get(userkey::QueueBalance);
    c.useUser = !s.get(userkey::QueueUsers);
    c.userName = s.get(userkey::QueueUsersFilter);
    c.useCarrier = !s.get(userkey::QueueCarriers);
    c.carrierName = s.get(userkey::QueueCarriersFilter);
    c.useStatus = !s.get(userkey::QueueStatus);
    c.statusName = s.get(userkey::QueueStatusFilter);
    c.usePriority = !s.get(userkey::QueuePriority);
    c.priorityName = s.get(userkey::QueuePLevelFilter);
    c.useDenial = !s.get(userkey::QueueDenial);
    c.denialDescription = s.get(userkey::QueueDenialFilter);
    return c;
}

bool AccountFilterChoices::write(UserSettings& s, QString* errorText) const
{
    return s.set(userkey::QueueFUDateType, !useFollowUp, errorText) && s.setQueueFUDate(followUpDate, errorText)
           && s.set(userkey::QueueBalance, balance, errorText) && s.set(userkey::QueueUsers, !useUser, errorText)
           && s.set(userkey::QueueUsersFilter, userName, errorText)
           && s.set(userkey::QueueCarriers, !useCarrier, errorText)
           && s.set(userkey::QueueCarriersFilter, carrierName, errorText)
           && s.set(userkey::QueueStatus, !useStatus, errorText)
           && s.set(userkey::QueueStatusFilter, statusName, errorText)
           && s.set(userkey::QueuePriority, !usePriority, errorText)
           && s.set(userkey::QueuePLevelFilter, priorityName, errorText)
           && s.set(userkey::QueueDenial, !useDenial, errorText)
           && s.set(userkey::QueueDenialFilter, denialDescription, errorText);
}

QDate ParseShortDate(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return {};
    const QString format = QLocale().dateFormat(QLocale::ShortFormat);
    QDate d = QLocale().toDate(t, format);
    if (d.isValid() && !format.contains(QStringLiteral("yyyy")) && d.year() < 1950)
        d = d.addYears(100); // Qt reads "yy" as 19yy
    if (!d.isValid())
        d = QDate::fromString(t, QStringLiteral("MM/dd/yyyy"));
    if (!d.isValid())
        d = QDate::fromString(t, QStringLiteral("M/d/yyyy"));
    if (!d.isValid())
        d = QDate::fromString(t, Qt::ISODate);
    return d;
}

bool ParseBalance(const QString& text, Money* amount)
{
    return Money::parse(CleanImportValue(text), amount);
}

Filter BuildCustomFilter(const AccountFilterChoices& c, const AccountLookups& lookups)
{
    QList<Filter> parts;
    Money balance;
    if (!ParseBalance(c.balance, &balance))
        balance = Money();
    parts << Filter::where(QStringLiteral("TOTALCHGS"), Filter::Op::GreaterOrEqual, QVariant::fromValue(balance));
    if (c.useFollowUp) {
        const QDate date = ParseShortDate(c.followUpDate);
        // An account without a follow-up date has none due before the date.
        if (date.isValid())
            parts << Filter::where(QStringLiteral("FUDATE"), Filter::Op::NotEmpty)
                  << Filter::where(QStringLiteral("FUDATE"), Filter::Op::Less, date);
    }
    if (c.useCarrier) {
        const QString id = lookups.payerIdByName(c.carrierName);
        if (!id.isEmpty())
            parts << Filter::equal(QStringLiteral("POLICY1CAR"), id);
    }
    if (c.useUser && !c.userName.isEmpty()) {
        const QString no = lookups.userNumberByName(c.userName);
        if (!no.isEmpty())
            parts << Filter::equal(QStringLiteral("USER"), no);
    }
    if (c.useStatus && !c.statusName.isEmpty()) {
        if (const int n = lookups.statusNumber(c.statusName))
            parts << Filter::equal(QStringLiteral("STATTYPE"), n);
    }
    if (c.usePriority && !c.priorityName.isEmpty()) {
        if (const int n = lookups.priorityNumber(c.priorityName))
            parts << Filter::equal(QStringLiteral("PRIORITY"), n);
    }
    if (c.useDenial && !c.denialDescription.isEmpty()) {
        if (const auto n = lookups.denialNumberByDescription(c.denialDescription))
            parts << Filter::equal(QStringLiteral("DENIALTYPE"), *n);
    }
    return Filter::allOf(parts);
}

} // namespace qvr
