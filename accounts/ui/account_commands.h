#pragma once

class QWidget;

namespace qvr {
class Table;
}

// The Account Center's "&Delete Account" and "&Move Account..." commands. `accounts` is
// the Account Center's account table (the group's accounts with the list's filter), its
// current row the account. Each asks its questions, runs the command in one transaction
// with the hourglass, shows any refusal or failure, and afterwards refreshes `accounts`
// (the account has left it). True when the account was deleted or moved; the detail
// tables that follow the account table by "ACTGRPORD;ACTNUMBER" follow its new row.
bool DeleteAccountCommand(qvr::Table& accounts, QWidget* parent);
bool MoveAccountCommand(qvr::Table& accounts, QWidget* parent);
