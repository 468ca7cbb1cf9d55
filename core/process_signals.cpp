#include "core/process_signals.h"

namespace qvr {

HipaaSettings Hipaa;

ProcessSignals& processSignals()
{
    static ProcessSignals signals;
    return signals;
}

void ApplyHipaaSettings(const HipaaSettings& settings)
{
    Hipaa = settings;
    Q_EMIT processSignals().hipaaChanged();
}

} // namespace qvr
