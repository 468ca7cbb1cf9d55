#pragma once

#include <QElapsedTimer>
#include <QString>

namespace qvr {

// Copies source to target, creating or replacing target. The copy is written beside the
// target and renamed over it, so a failure never leaves a partial target. False on any
// failure (no message); errorText gets developer detail when given.
// Folder text with "/" separators and one trailing "/" (either separator accepted); empty stays empty.
QString withTrailingSlash(const QString& folder);

bool CopyFileTo(const QString& source, const QString& target, QString* errorText = nullptr);

// The path with every component that does not exist replaced by an existing entry of the
// same name in another letter case (the data folder was made on a case-insensitive file
// system). Components with no such entry are kept as given. Either separator is accepted;
// the result uses "/".
QString matchPathCase(const QString& path);

// Waits the given milliseconds while pending events are processed (no busy wait).
void Delay(int milliseconds);

// Lets pending events through from a long loop at most once per interval, so that
// progress repaints and Cancel works without paying for event processing on every row.
class EventThrottle {
public:
    explicit EventThrottle(int intervalMs = 50);
    // Processes pending events when the interval has passed since the last time (or when
    // forced); true when it did.
    bool tick(bool force = false);

private:
    QElapsedTimer m_sinceLast;
    int m_intervalMs;
};

} // namespace qvr
