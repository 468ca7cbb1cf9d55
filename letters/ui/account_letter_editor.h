#pragma once

class TFrmPatientCenter;

namespace qvr {

// The Account Center's letters in the letter editor. Installed into the center's letter
// commands by InstallLetterEditor.
enum class LetterOpening { Edit, Print, New };

// New Letter: asks for the master letter, stores the new letter for the current account
// (header, template and footer, markers unmerged) and opens it.
void MakeAccountLetter(TFrmPatientCenter& center);
// Opens the center's current letter, merged with the account's values of this moment;
// records the print and queues the addressee's label when it was printed, and writes the
// audit trail.
void OpenAccountLetter(TFrmPatientCenter& center, LetterOpening how);

} // namespace qvr
