#pragma once

#include <QByteArray>
#include <QFile>

namespace qvr::bench {

// A figure of /proc/self/status in kB ("VmHWM:" the peak resident memory, "VmRSS:" the
// present one); -1 when it cannot be read. /proc files report no size: read them whole.
inline qint64 StatusKb(const char* key)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(qstrlen(key)).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

} // namespace qvr::bench
