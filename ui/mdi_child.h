#pragma once

class QWidget;

namespace qvr {

// Closes a window that may be shown inside the main window: through its QMdiSubWindow
// there, so that the frame goes with it, or the window itself when it stands alone.
void CloseMdiChild(QWidget* window);

} // namespace qvr
