#include "ui/buttons.h"

#include <QPushButton>

namespace qvr {

QPushButton* NamedButton(const QString& text, const char* name, QWidget* parent)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    return b;
}

} // namespace qvr
