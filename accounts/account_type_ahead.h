#pragma once

#include <QDateTime>
#include <QString>

// The account list's type-ahead search: keys typed within 1500 ms of each other build one
// search text, which the list looks up as the nearest key of its sort order. The rules
// depend on the sort field: dates take no keys, the numeric sorts only digits.
namespace qvr {

class AccountTypeAhead {
public:
    static constexpr int kWindowMs = 1500;

    // A key pressed in the account list, sorted on `sortField` (the index name without
    // its "ORD"). True when the key is taken: *searchText is then the text to look up.
    // The time comes from the program's clock, so tests can pin it.
    bool keyPressed(const QString& sortField, int key, bool keypad, QString* searchText);
    void clear() { m_text.clear(); }
    const QString& text() const { return m_text; }

private:
    QString m_text;
    QDateTime m_last;
};

} // namespace qvr
