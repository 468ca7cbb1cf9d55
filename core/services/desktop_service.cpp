#include "core/services/desktop_service.h"

#include <QDesktopServices>

namespace qvr {
namespace {

class ShellOpen final : public DesktopService {
public:
    bool openUrl(const QUrl& url) override { return QDesktopServices::openUrl(url); }
};

ShellOpen g_shellOpen;
DesktopService* g_desktop = &g_shellOpen;

} // namespace

DesktopService& desktopService()
{
    return *g_desktop;
}
void setDesktopService(DesktopService* service)
{
    g_desktop = service ? service : &g_shellOpen;
}

} // namespace qvr
