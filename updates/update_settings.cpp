/*
 * Decides whether a scheduled update check is due, finds the proxy for a request and launches the
 * updater as a process of its own. The date decision both reads and writes the settings passed in,
 * so asking once can change the next answer. The proxy comes from the settings or from Qt's view
 * of the system, and an empty host means a direct connection.
 */
#include "updates/update_settings.h"

#include "core/helpers/file_helpers.h"

#include <QFileInfo>
#include <QNetworkProxyFactory>
#include <QNetworkProxyQuery>
#include <QProcess>

namespace qvr {

bool ScheduledCheckDue(GlobalSettings& settings, const QString& userNo, const QDate& today)
{
    const bool active = settings.get(globalkey::ScheduleActive);
    const int frequency = settings.get(globalkey::CheckFrequency);
    QDate last = settings.get(globalkey::LastCheckDate);
    // Storing today makes daysTo 0, so with a frequency of 7 the first check falls due seven days
    // later.
    if (!last.isValid()) {
        settings.set(globalkey::LastCheckDate, today);
        last = today;
    }
    if (!active || settings.excludeUser(userNo) || last.daysTo(today) < frequency)
        return false;
    settings.set(globalkey::LastCheckDate, today);
    return true;
}

ProxySetting ParseProxyServer(const QString& value)
{
    QString rest = value;
    QString server;
    bool found = false;
    // In "http=host:80;ftp=x:21" the semicolon is at 12, so mid(5, 7) yields "host:80". Other
    // entries are cut off the front until one without a semicolon remains.
    while (rest.contains(u';')) {
        const qsizetype semi = rest.indexOf(u';');
        if (rest.toUpper().startsWith(QLatin1String("HTTP="))) {
            server = rest.mid(5, semi - 5);
            found = true;
            break;
        }
        rest = rest.mid(semi + 1);
    }
    // The last entry is taken whole, but an "http=" in front of it is no part of the host.
    if (!found)
        server = rest.toUpper().startsWith(QLatin1String("HTTP=")) ? rest.mid(5) : rest;
    ProxySetting proxy;
    const qsizetype colon = server.indexOf(u':');
    proxy.host = (colon < 0 ? server : server.left(colon)).trimmed();
    if (colon >= 0)
        proxy.port = server.mid(colon + 1).trimmed().toInt();
    return proxy;
}

ProxySetting ResolveProxy(const GlobalSettings& settings, const QUrl& target)
{
    if (settings.get(globalkey::ProxyActive))
        return {settings.get(globalkey::ProxyAddress).trimmed(), settings.get(globalkey::ProxyPort).trimmed().toInt()};
    for (const QNetworkProxy& proxy : QNetworkProxyFactory::systemProxyForQuery(QNetworkProxyQuery(target))) {
        if (proxy.type() == QNetworkProxy::HttpProxy || proxy.type() == QNetworkProxy::Socks5Proxy)
            return {proxy.hostName(), proxy.port()};
        // Qt lists proxies in order of preference, so a direct connection ends the search, while
        // other proxy types are skipped.
        if (proxy.type() == QNetworkProxy::NoProxy)
            break;
    }
    return {};
}

QString UpdaterProgramPath(const QString& programFolder)
{
    return withTrailingSlash(programFolder) + QStringLiteral("qvrupd");
}

bool StartUpdater(const QString& programFolder, const QString& userNo, const QString& dataFolder)
{
    const QString program = UpdaterProgramPath(programFolder);
    if (!QFileInfo(program).isExecutable())
        return false;
    QStringList arguments{userNo};
    if (!dataFolder.isEmpty())
        arguments << QStringLiteral("--data") << dataFolder;
    // True means only that the process started, not that an update succeeded.
    return QProcess::startDetached(program, arguments, withTrailingSlash(programFolder));
}

} // namespace qvr
