#include "ui/mdi_child.h"

#include "ui/qvr_place.h"

#include <QMdiSubWindow>
#include <QTimer>

namespace qvr {

void CloseMdiChild(QWidget* window)
{
    if (auto* sub = qobject_cast<QMdiSubWindow*>(window->parentWidget()))
        sub->close();
    else
        window->close();
}

void ShowMdiChild(QWidget* window, TQVRPlace* place, bool opened, bool* placed)
{
    if (!opened) {
        QTimer::singleShot(0, window, [window] { CloseMdiChild(window); });
        return;
    }
    if (!*placed) {
        *placed = true;
        place->PlaceOnOpen();
    }
}

} // namespace qvr
