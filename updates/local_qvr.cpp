#include "updates/local_qvr.h"

#include "core/helpers/file_helpers.h"

#include <QFileInfo>
#include <QLocalSocket>
#include <QProcess>

#include <unistd.h>

namespace qvr {
namespace {

bool sendLine(const QString& name, const QByteArray& line)
{
    QLocalSocket socket;
    socket.connectToServer(name);
    if (!socket.waitForConnected(1000))
        return false;
    if (!line.isEmpty()) {
        socket.write(line + '\n');
        socket.waitForBytesWritten(1000);
    }
    socket.disconnectFromServer();
    return true;
}

} // namespace

QString LocalQvrSocketName()
{
    QString display = qEnvironmentVariable("WAYLAND_DISPLAY");
    if (display.isEmpty())
        display = qEnvironmentVariable("DISPLAY");
    for (QChar& c : display) {
        if (!c.isLetterOrNumber())
            c = u'_';
    }
    return QStringLiteral("Quorvane-%1-%2").arg(getuid()).arg(display);
}

bool LocalQvrRunning(const QString& name)
{
    return sendLine(name, {});
}

bool AskLocalQvrToClose(const QString& name)
{
    return sendLine(name, "close");
}

bool StartQvr(const QString& programFolder, const QString& dataFolder)
{
    const QString program = withTrailingSlash(programFolder) + QStringLiteral("qvr");
    if (!QFileInfo(program).isExecutable())
        return false;
    // The data folder is named, as qvr may have run on another than its settings' own.
    return QProcess::startDetached(program, {QStringLiteral("--data"), dataFolder}, withTrailingSlash(programFolder));
}

} // namespace qvr
