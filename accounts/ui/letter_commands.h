#pragma once

#include <functional>

class TFrmPatientCenter;

namespace qvr {

// The Account Center's letter commands that need the letter editor, which lives above
// the accounts: the letters' windows install them at start (InstallLetterEditor). While
// none is installed, New, Edit and Print stay disabled.
struct AccountLetterCommands {
    // Makes a letter for the center's current account and opens it in the editor.
    std::function<void(TFrmPatientCenter& center)> newLetter;
    // Opens the center's current letter in the editor; with `print` it is printed at once.
    std::function<void(TFrmPatientCenter& center, bool print)> openLetter;
};

void setAccountLetterCommands(AccountLetterCommands commands);
const AccountLetterCommands& accountLetterCommands();
inline bool hasAccountLetterCommands()
{
    return bool(accountLetterCommands().newLetter) && bool(accountLetterCommands().openLetter);
}

} // namespace qvr
