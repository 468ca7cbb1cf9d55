#include "accounts/account_type_ahead.h"

#include "core/helpers/date_helpers.h"

namespace qvr {

bool AccountTypeAhead::keyPressed(const QString& sortField, int key, bool keypad, QString* searchText)
{
    if (sortField == u"FUDATE" || sortField == u"DISCGDATE")
        return false;
    const bool digit = key >= Qt::Key_0 && key <= Qt::Key_9;
    const bool letter = key >= Qt::Key_A && key <= Qt::Key_Z;
    // The main keyboard's 0 counts like the other digits: without it "10" or "2050"
    // could not be typed.
    bool accepted;
    if (sortField == u"DENIALTYPE" || sortField == u"STATTYPE" || sortField == u"TOTALCHGS")
        accepted = digit && !keypad;
    else
        accepted = digit || (letter && !keypad);
    if (!accepted)
        return false;

    const QDateTime now = currentClock().now();
    if (!m_last.isValid() || m_last.msecsTo(now) > kWindowMs || m_last > now)
        m_text.clear();
    m_text += QChar(char16_t(key)); // Qt's key codes of digits and letters are their capitals
    m_last = now;
    *searchText = m_text;
    return true;
}

} // namespace qvr
