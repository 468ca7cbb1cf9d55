#include "core/helpers/file_helpers.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QThread>
#include <QTimer>

#include <algorithm>

namespace qvr {

QString withTrailingSlash(const QString& folder)
{
    QString result = folder;
    result.replace(u'\\', u'/');
    if (!result.isEmpty() && !result.endsWith(u'/'))
        result += u'/';
    return result;
}

bool CopyFileTo(const QString& source, const QString& target, QString* errorText)
{
    auto fail = [errorText](const QString& text) {
        if (errorText)
            *errorText = text;
        return false;
    };
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("%1: %2").arg(source, in.errorString()));
    QSaveFile out(target);
    // Unbuffered: a buffered save file can commit a cut-short file when its last flush
    // fails part-way (disk full), while an unbuffered write reports the short count.
    if (!out.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return fail(QStringLiteral("%1: %2").arg(target, out.errorString()));
    constexpr qint64 kChunk = 1 << 20;
    while (!in.atEnd()) {
        const QByteArray chunk = in.read(kChunk);
        if (chunk.isEmpty() && in.error() != QFileDevice::NoError) {
            out.cancelWriting();
            return fail(QStringLiteral("%1: %2").arg(source, in.errorString()));
        }
        if (out.write(chunk) != chunk.size()) {
            out.cancelWriting();
            return fail(QStringLiteral("%1: %2").arg(target, out.errorString()));
        }
    }
    if (!out.commit())
        return fail(QStringLiteral("%1: %2").arg(target, out.errorString()));
    return true;
}

QString matchPathCase(const QString& path)
{
    QString normal = path;
    normal.replace(u'\\', u'/');
    if (normal.isEmpty() || QFileInfo::exists(normal))
        return normal;
    const QStringList parts = normal.split(u'/');
    QString current;
    bool searching = true;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QString& part = parts[i];
        if (i == 0 && part.isEmpty())
            continue; // absolute path
        const QString parent = i == 0 ? QStringLiteral(".") : (current.isEmpty() ? QStringLiteral("/") : current);
        QString next = i == 0 ? part : current + u'/' + part;
        if (searching && !part.isEmpty() && part != u"." && part != u".." && !QFileInfo::exists(next)) {
            const QStringList entries =
                QDir(parent).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
            auto match = std::find_if(entries.cbegin(), entries.cend(), [&part](const QString& entry) {
                return entry.compare(part, Qt::CaseInsensitive) == 0;
            });
            if (match != entries.cend())
                next = i == 0 ? *match : current + u'/' + *match;
            else
                searching = false; // nothing below a missing folder can exist
        }
        current = next;
    }
    return current;
}

void Delay(int milliseconds)
{
    if (milliseconds <= 0)
        return;
    if (!QCoreApplication::instance()) {
        QThread::msleep(ulong(milliseconds));
        return;
    }
    QEventLoop loop;
    QTimer::singleShot(milliseconds, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

EventThrottle::EventThrottle(int intervalMs) : m_intervalMs(intervalMs)
{
    m_sinceLast.start();
}

bool EventThrottle::tick(bool force)
{
    if (!force && m_sinceLast.elapsed() < m_intervalMs)
        return false;
    QCoreApplication::processEvents();
    m_sinceLast.restart();
    return true;
}

} // namespace qvr
