#pragma once

class QWidget;
class TQVRPlace;

namespace qvr {

// Closes a window that may be shown inside the main window: through its QMdiSubWindow
// there, so that the frame goes with it, or the window itself when it stands alone.
void CloseMdiChild(QWidget* window);

// The show step of a child window that opens its tables when it is made: one whose tables
// did not open closes at once (the opener has said why); any other takes its saved or
// fitted place the first time it is shown (`placed` remembers that).
void ShowMdiChild(QWidget* window, TQVRPlace* place, bool opened, bool* placed);

} // namespace qvr
