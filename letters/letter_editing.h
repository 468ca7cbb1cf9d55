#pragma once

namespace qvr {

// What the letter editor is opened for. It decides whether the document is merged with the
// current account on opening, whether it is printed at once and closed, and how the save
// question reads.
enum EditorModeKind : int {
    kEditAccountLetter = 0,
    kEditMasterLetter = 1,
    kEditBatchLetter = 2,
    kPrintMasterLetter = 3,
    kPrintAccountLetter = 4,
    kNewAccountLetter = 5,
    kEditForm = 6,
    kPrintForm = 7,
    kEditHeaderFooter = 8,
};

// Process-wide, set by the caller before the editor is shown and read after it closed.
extern int EditorMode;
// Set by every change of the text while the editor is open; cleared once it has opened,
// on save and on cancel.
extern bool EditorModified;
// True once a print job of the editor was accepted by the printer or the file.
extern bool EditorPrinted;

// The page margins (inches) a new account letter gets after its merge.
struct LetterMargins {
    double left = 1.0;
    double right = 1.0;
    double top = 1.0;
    double bottom = 1.0;
};
extern LetterMargins NewLetterMargins;

// Modes whose document is merged with the current account when it opens.
inline bool mergesOnOpening(int mode)
{
    return mode == kEditAccountLetter || mode == kNewAccountLetter || mode == kPrintAccountLetter;
}
// Modes that print at once and close without storing anything.
inline bool printsAtOnce(int mode)
{
    return mode == kPrintMasterLetter || mode == kPrintAccountLetter || mode == kPrintForm;
}

} // namespace qvr
