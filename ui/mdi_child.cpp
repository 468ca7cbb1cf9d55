#include "ui/mdi_child.h"

#include <QMdiSubWindow>

namespace qvr {

void CloseMdiChild(QWidget* window)
{
    if (auto* sub = qobject_cast<QMdiSubWindow*>(window->parentWidget()))
        sub->close();
    else
        window->close();
}

} // namespace qvr
