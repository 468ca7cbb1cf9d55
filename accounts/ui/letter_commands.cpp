#include "accounts/ui/letter_commands.h"

namespace qvr {

namespace {
AccountLetterCommands& installed()
{
    static AccountLetterCommands commands;
    return commands;
}
} // namespace

void setAccountLetterCommands(AccountLetterCommands commands)
{
    installed() = std::move(commands);
}

const AccountLetterCommands& accountLetterCommands()
{
    return installed();
}

} // namespace qvr
