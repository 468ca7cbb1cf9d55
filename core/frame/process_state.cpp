#include "process_state.h"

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
}

} // namespace qvr
