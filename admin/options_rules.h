#pragma once

#include "core/storage/table.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <utility>

namespace qvr {

// Status types and priority levels are chosen by number, so the names in use must form
// an unbroken run from 1. True when a named entry follows a blank one (names that are
// only spaces count as blank); `firstOffender` gets the index of the first such entry.
bool HasBlankInMiddle(const QStringList& names, int* firstOffender = nullptr);

// The minutes box as it reads once the user leaves it: only its digits and points,
// with a minus sign in front when the text held a minus sign or a bracket (accounting
// notation); "0" when nothing is left. "15 min" gives "15", "(5)" gives "-5".
QString CleanMinutesText(const QString& text);

// Whole minutes of a (cleaned or raw) minutes text: the part before the first point,
// so "1.5" gives 1 (cutting down locks sooner, never later); "" and "." give 0. A
// negative text gives a negative number, which the caller must refuse: the lock would
// fire at every tick.
int MinutesFromText(const QString& text);

// The user fields the Account Center can show in its three custom columns, in the
// order the selection dialog lists them.
const QStringList& SelectableUserFields();

// An entry of the selection lists: the field's label, a tab and its column name.
QString UserFieldEntry(const QString& label, const QString& column);
QString UserFieldEntryColumn(const QString& entry);
QString UserFieldEntryLabel(const QString& entry);

// The two lists of User Field Selection. The available list keeps the order of the
// entries given; the selected list is kept alphabetical.
class UserFieldSelection {
public:
    static constexpr int kMaxDisplayed = 3;

    // `entries` in list order; those whose column is among `display` start selected.
    UserFieldSelection(const QStringList& entries, const QStringList& display);

    const QStringList& available() const { return m_available; }
    const QStringList& selected() const { return m_selected; }

    enum class MoveResult { Moved, Full, NothingChosen };
    // Moves the available entries at `rows` to the selected list. Refused (Full) when it
    // already holds three; the test is made before the move, so a multiple selection can
    // take the list past three (only the first three count, see displayValues).
    MoveResult moveToSelected(const QList<int>& rows);
    // Moves the selected entries at `rows` back to their place in the available list.
    bool moveToAvailable(const QList<int>& rows);

    // Display1 to Display3: the column names of the first three selected entries; with
    // fewer selected, the remaining places keep their values of `previous`.
    QStringList displayValues(const QStringList& previous) const;

private:
    void sortSelected();
    int listPosition(const QString& entry) const;

    QStringList m_order; // every entry, in available-list order
    QStringList m_available;
    QStringList m_selected;
};

// The "QVRGlobal.cfg" keys Configuration Options edits.
struct OptionsSettings {
    bool AuditTrailOn = false;
    bool AuditWarnStatus = true;
    QString AuditWarnSize;
    int MaxInactiveTime = 15; // minutes
    bool AutoTerminate = false;
    QStringList Display; // Display1 to Display3: column names
};
OptionsSettings ReadOptionsSettings(const QString& dataFolder);
// Stops at the first key that cannot be written (errorText says why); keys written
// before it stay written.
bool WriteOptionsSettings(const QString& dataFolder, const OptionsSettings& settings, QString* errorText = nullptr);

// Saves the configuration row and the status-type and priority-level rows together: the
// values go into each table's row (an edit already begun is kept and so is its row
// version, so a change made meanwhile at another workstation is reported; a table
// without a row gets one), then all three are posted in one transaction. On failure
// nothing is saved, errorText holds the storage layer's text, and every table whose
// post did not go through is left in edit state with the values, ready to post again.
using FieldValues = QList<std::pair<QString, QVariant>>;
bool PostOptionsTables(Table& config, const FieldValues& configValues, Table& statTypes, const QStringList& statNames,
                       Table& levels, const QStringList& levelNames, QString* errorText = nullptr);

// The column names of the twenty names of stattype.adt and plevels.adt.
QString StatTypeField(int number);
QString LevelField(int number);

} // namespace qvr
