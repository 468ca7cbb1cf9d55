#pragma once

class QLineEdit;

namespace qvr {

// Turns what is typed into the box to upper case as it is typed, keeping the caret where
// it was (a letter typed in the middle does not send it to the end).
void UpperCaseAsTyped(QLineEdit* edit);

} // namespace qvr
