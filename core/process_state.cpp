#include "core/process_state.h"

#include "core/process_signals.h"

namespace qvr {

bool OpenFailed = false;
bool ClosingDown = false;
QString CurrentGroupName;
double CurrentGroupNo = 0;

void ResetProcessState()
{
    OpenFailed = false;
    ClosingDown = false;
    CurrentGroupName.clear();
    CurrentGroupNo = 0;
    Hipaa = HipaaSettings();
}

} // namespace qvr
