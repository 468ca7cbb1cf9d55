#include "letters/letter_editing.h"

namespace qvr {

int EditorMode = kEditAccountLetter;
bool EditorModified = false;
bool EditorPrinted = false;
LetterMargins NewLetterMargins;

} // namespace qvr
