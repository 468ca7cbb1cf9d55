#pragma once

#include <QString>

class QPushButton;
class QWidget;

namespace qvr {

// A push button with its object name that Enter does not press on its own: in windows
// with many buttons only the default button answers Enter.
QPushButton* NamedButton(const QString& text, const char* name, QWidget* parent);

} // namespace qvr
