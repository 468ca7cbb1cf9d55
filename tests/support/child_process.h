#pragma once

#include <QProcess>
#include <QStringList>

#include <functional>

namespace qvr::test {

// A routine a test program can run as a separate process ("a second workstation").
// Returns the process exit code.
using ChildRoutine = std::function<int(const QStringList& args)>;

// Registers a child routine at static-initialisation time:
//   static const bool reg = qvr::test::registerChild("post-loop", [](const QStringList& a) {...});
bool registerChild(const char* name, ChildRoutine routine);
int runChild(const QString& name, const QStringList& args);

// Starts this test program again as the child routine `name`. The caller owns the process.
QProcess* startChild(const QString& name, const QStringList& args, QObject* parent = nullptr);
// Runs the child to its end and returns its exit code (-1 when it did not finish in time).
int runChildToEnd(const QString& name, const QStringList& args, int timeoutMs = 60000);

} // namespace qvr::test
