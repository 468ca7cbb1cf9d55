#pragma once

#include "core/settings/settings.h"

#include <QDate>
#include <QString>
#include <QUrl>

// What qvr and the updater share about updates: the keys of [AutoLoad] that only they
// use, the scheduled-check decision, the proxy in effect, and the start of the updater.

namespace qvr {

namespace globalkey {
// The update site: the form post's host and the root of the archives. Only https is used.
inline constexpr TextKey<GlobalFile> UpdateSite{"AutoLoad", "UpdateSite", "https://updates.quorvane.example/", true};
// Requested before every form post; its answer is not used.
inline constexpr TextKey<GlobalFile> HomePage{"AutoLoad", "HomePage", "https://www.quorvane.example/", true};
inline constexpr TextKey<GlobalFile> FormToken{"AutoLoad", "FormToken", "kzckhipoxozlrs", true};
// A PEM file of further certificate authorities trusted for the update site (a site with
// a certificate of its own making); the system's authorities are always trusted too.
inline constexpr TextKey<GlobalFile> ExtraCaFile{"AutoLoad", "CACertificates", ""};
// Seconds without a byte from the server before a request is given up.
inline constexpr IntKey<GlobalFile> ServerTimeout{"AutoLoad", "ServerTimeout", 30};
} // namespace globalkey

// The scheduled check after sign-in. Writes today as LastCheckDate when it has none, and
// again when the answer is true (so other workstations starting today do not also check).
bool ScheduledCheckDue(GlobalSettings& settings, const QString& userNo, const QDate& today);

struct ProxySetting {
    QString host; // empty: no proxy
    int port = 0;
    bool isSet() const { return !host.isEmpty(); }
    friend bool operator==(const ProxySetting&, const ProxySetting&) = default;
};

// A proxy list "http=host:port;ftp=other:21": the http entry, else the last entry whole
// (less an "http=" in front); the server text splits at ":" into host and port.
ProxySetting ParseProxyServer(const QString& value);

// The proxy for a request to `target`: the settings' own when ProxyActive, otherwise the
// system's as Qt sees it (the environment's https_proxy/http_proxy, or the desktop's).
ProxySetting ResolveProxy(const GlobalSettings& settings, const QUrl& target);

// The updater's program file in a program folder.
QString UpdaterProgramPath(const QString& programFolder);
// Starts the updater for a user (and the data folder this qvr uses) without waiting for
// it. A missing program file starts nothing and says nothing (false).
bool StartUpdater(const QString& programFolder, const QString& userNo, const QString& dataFolder = {});

} // namespace qvr
