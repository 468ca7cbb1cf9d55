#pragma once

#include "core/services/desktop_service.h"

#include <QList>
#include <QUrl>

namespace qvr::test {

// Records what the program asks the desktop to open instead of opening it, for the
// lifetime of a test; answers with `accept`. Installs itself on construction and puts the
// previous service back on destruction.
class RecordingDesktop final : public DesktopService {
public:
    explicit RecordingDesktop(bool accept = true) : m_previous(&desktopService()), m_accept(accept)
    {
        setDesktopService(this);
    }
    ~RecordingDesktop() override { setDesktopService(m_previous); }
    RecordingDesktop(const RecordingDesktop&) = delete;
    RecordingDesktop& operator=(const RecordingDesktop&) = delete;

    bool openUrl(const QUrl& url) override
    {
        opened.append(url);
        return m_accept;
    }

    QList<QUrl> opened;

private:
    DesktopService* m_previous;
    bool m_accept;
};

} // namespace qvr::test
