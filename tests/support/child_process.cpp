#include "support/child_process.h"

#include <QCoreApplication>
#include <QMap>

#include <cstdio>

namespace qvr::test {
namespace {
QMap<QString, ChildRoutine>& routines()
{
    static QMap<QString, ChildRoutine> map;
    return map;
}
} // namespace

bool registerChild(const char* name, ChildRoutine routine)
{
    routines().insert(QString::fromLatin1(name), std::move(routine));
    return true;
}

int runChild(const QString& name, const QStringList& args)
{
    auto it = routines().find(name);
    if (it == routines().end()) {
        std::fprintf(stderr, "unknown child routine %s\n", qPrintable(name));
        return 99;
    }
    return (*it)(args);
}

QProcess* startChild(const QString& name, const QStringList& args, QObject* parent)
{
    auto* p = new QProcess(parent);
    p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p->start(QCoreApplication::applicationFilePath(), QStringList{"--child", name} + args);
    p->waitForStarted();
    return p;
}

int runChildToEnd(const QString& name, const QStringList& args, int timeoutMs)
{
    QProcess* p = startChild(name, args);
    const bool done = p->waitForFinished(timeoutMs);
    const int code = done && p->exitStatus() == QProcess::NormalExit ? p->exitCode() : -1;
    if (!done)
        p->kill();
    p->waitForFinished();
    delete p;
    return code;
}

} // namespace qvr::test
