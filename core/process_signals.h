#pragma once

#include <QObject>

// Process-wide notices between windows that do not know each other: the configuration
// window announces saved settings, the main window and the Account Center follow them.
namespace qvr {

// The installation's HIPAA switches in force for this run: read from "QVRGlobal.cfg" at
// start and replaced at once when Configuration Options saves them.
struct HipaaSettings {
    bool AuditTrailOn = false;
    int MaxInactiveTime = 15; // minutes
    bool AutoTerminate = false;
};
extern HipaaSettings Hipaa;

class ProcessSignals : public QObject {
    Q_OBJECT
Q_SIGNALS:
    // Hipaa changed; the inactivity timer takes the new values.
    void hipaaChanged();
    // Configuration Options saved; open Account Centers refresh their display.
    void configurationSaved();
};
ProcessSignals& processSignals();

// Puts `settings` in force and tells the windows that follow them.
void ApplyHipaaSettings(const HipaaSettings& settings);

} // namespace qvr
