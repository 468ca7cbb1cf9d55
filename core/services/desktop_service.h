#pragma once

#include <QUrl>

namespace qvr {

// Hands files and web links to the desktop's default programs (the shell's "open"), so
// that tests can record what would have been opened instead of starting a browser.
class DesktopService {
public:
    virtual ~DesktopService() = default;
    // False when the desktop refused the request or had no program for it.
    virtual bool openUrl(const QUrl& url) = 0;
};

// The service in force. Never null: the default asks the desktop through QDesktopServices
// (which needs a QGuiApplication; without one it opens nothing and returns false).
DesktopService& desktopService();
// Installs a service (not owned); nullptr returns to the default.
void setDesktopService(DesktopService* service);

} // namespace qvr
