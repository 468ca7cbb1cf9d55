#include "admin/options_rules.h"

#include "core/settings/settings.h"
#include "core/storage/transaction.h"

#include <algorithm>

namespace qvr {

bool HasBlankInMiddle(const QStringList& names, int* firstOffender)
{
    bool blankSeen = false;
    for (int i = 0; i < names.size(); ++i) {
        if (names[i].trimmed().isEmpty()) {
            blankSeen = true;
        } else if (blankSeen) {
            if (firstOffender)
                *firstOffender = i;
            return true;
        }
    }
    if (firstOffender)
        *firstOffender = -1;
    return false;
}

QString CleanMinutesText(const QString& text)
{
    QString kept;
    bool negative = false;
    for (const QChar c : text) {
        if (c.isDigit() && c.unicode() < 128)
            kept += c;
        else if (c == u'.')
            kept += c;
        else if (c == u'-' || c == u'(' || c == u')')
            negative = true;
    }
    if (negative)
        kept.prepend(u'-');
    return kept.isEmpty() ? QStringLiteral("0") : kept;
}

int MinutesFromText(const QString& text)
{
    const QString clean = CleanMinutesText(text);
    const bool negative = clean.startsWith(u'-');
    qint64 minutes = 0;
    for (qsizetype i = negative ? 1 : 0; i < clean.size() && clean[i].isDigit(); ++i) {
        // Anything past a day's worth of minutes is the same "never" to the lock.
        minutes = std::min<qint64>(minutes * 10 + clean[i].digitValue(), 99999);
    }
    return int(negative ? -minutes : minutes);
}

const QStringList& SelectableUserFields()
{
    static const QStringList fields{
        QStringLiteral("SHORT1"),  QStringLiteral("SHORT2"),  QStringLiteral("SHORT3"),  QStringLiteral("SHORT4"),
        QStringLiteral("SHORT5"),  QStringLiteral("STRING1"), QStringLiteral("STRING2"), QStringLiteral("STRING3"),
        QStringLiteral("STRING4"), QStringLiteral("STRING5"), QStringLiteral("LONG1"),   QStringLiteral("LONG2"),
        QStringLiteral("LONG3"),   QStringLiteral("BOOL1"),   QStringLiteral("BOOL2"),   QStringLiteral("BOOL3"),
        QStringLiteral("BOOL4"),   QStringLiteral("BOOL5"),
    };
    return fields;
}

QString UserFieldEntry(const QString& label, const QString& column)
{
    return label + u'\t' + column;
}

QString UserFieldEntryColumn(const QString& entry)
{
    const qsizetype tab = entry.lastIndexOf(u'\t');
    return tab < 0 ? entry : entry.mid(tab + 1);
}

QString UserFieldEntryLabel(const QString& entry)
{
    const qsizetype tab = entry.lastIndexOf(u'\t');
    return tab < 0 ? entry : entry.left(tab);
}

UserFieldSelection::UserFieldSelection(const QStringList& entries, const QStringList& display) : m_order(entries)
{
    for (const QString& entry : entries) {
        if (display.contains(UserFieldEntryColumn(entry), Qt::CaseInsensitive))
            m_selected << entry;
        else
            m_available << entry;
    }
    sortSelected();
}

void UserFieldSelection::sortSelected()
{
    std::stable_sort(m_selected.begin(), m_selected.end(), [](const QString& a, const QString& b) {
        return QString::compare(a, b, Qt::CaseInsensitive) < 0;
    });
}

int UserFieldSelection::listPosition(const QString& entry) const
{
    return int(m_order.indexOf(entry));
}

UserFieldSelection::MoveResult UserFieldSelection::moveToSelected(const QList<int>& rows)
{
    QList<int> chosen;
    for (int row : rows) {
        if (row >= 0 && row < m_available.size() && !chosen.contains(row))
            chosen << row;
    }
    if (chosen.isEmpty())
        return MoveResult::NothingChosen;
    if (m_selected.size() >= kMaxDisplayed)
        return MoveResult::Full;
    std::sort(chosen.begin(), chosen.end());
    for (auto it = chosen.crbegin(); it != chosen.crend(); ++it)
        m_selected << m_available.takeAt(*it);
    sortSelected();
    return MoveResult::Moved;
}

bool UserFieldSelection::moveToAvailable(const QList<int>& rows)
{
    QList<int> chosen;
    for (int row : rows) {
        if (row >= 0 && row < m_selected.size() && !chosen.contains(row))
            chosen << row;
    }
    if (chosen.isEmpty())
        return false;
    std::sort(chosen.begin(), chosen.end());
    for (auto it = chosen.crbegin(); it != chosen.crend(); ++it) {
        const QString entry = m_selected.takeAt(*it);
        // Back to where it stands in the full list, so the available list keeps its order.
        const int position = listPosition(entry);
        auto at = std::find_if(m_available.begin(), m_available.end(),
                               [&](const QString& other) { return listPosition(other) > position; });
        m_available.insert(at, entry);
    }
    return true;
}

QStringList UserFieldSelection::displayValues(const QStringList& previous) const
{
    QStringList values = previous.mid(0, kMaxDisplayed);
    while (values.size() < kMaxDisplayed)
        values << QString();
    for (int i = 0; i < kMaxDisplayed && i < m_selected.size(); ++i)
        values[i] = UserFieldEntryColumn(m_selected[i]);
    return values;
}

OptionsSettings ReadOptionsSettings(const QString& dataFolder)
{
    const GlobalSettings global(dataFolder);
    OptionsSettings s;
    s.AuditTrailOn = global.get(globalkey::AuditTrailOn);
    s.AuditWarnStatus = global.get(globalkey::AuditWarnStatus);
    s.AuditWarnSize = global.get(globalkey::AuditWarnSize);
    s.MaxInactiveTime = global.get(globalkey::MaxInactiveTime);
    s.AutoTerminate = global.get(globalkey::AutoTerminate);
    s.Display = QStringList{global.get(globalkey::UserFieldsDisplay1), global.get(globalkey::UserFieldsDisplay2),
                            global.get(globalkey::UserFieldsDisplay3)};
    return s;
}

bool WriteOptionsSettings(const QString& dataFolder, const OptionsSettings& s, QString* errorText)
{
    GlobalSettings global(dataFolder);
    const auto display = [&](int i) { return i < s.Display.size() ? s.Display[i] : QString(); };
    return global.set(globalkey::AuditTrailOn, s.AuditTrailOn, errorText) &&
           global.set(globalkey::AuditWarnStatus, s.AuditWarnStatus, errorText) &&
           global.set(globalkey::AuditWarnSize, s.AuditWarnSize, errorText) &&
           global.set(globalkey::MaxInactiveTime, s.MaxInactiveTime, errorText) &&
           global.set(globalkey::AutoTerminate, s.AutoTerminate, errorText) &&
           global.set(globalkey::UserFieldsDisplay1, display(0), errorText) &&
           global.set(globalkey::UserFieldsDisplay2, display(1), errorText) &&
           global.set(globalkey::UserFieldsDisplay3, display(2), errorText);
}

QString StatTypeField(int number)
{
    return QStringLiteral("STATTYPE%1").arg(number);
}
QString LevelField(int number)
{
    return QStringLiteral("LEVEL%1").arg(number);
}

namespace {

bool beginEdit(Table& table, QString* errorText)
{
    const bool ok = table.state() == Table::State::Edit || table.state() == Table::State::Insert ||
                    (table.isEmpty() ? table.append() : table.edit());
    if (!ok && errorText)
        *errorText = table.lastError();
    return ok;
}

bool setValues(Table& table, const FieldValues& values, QString* errorText)
{
    for (const auto& [field, value] : values) {
        const int i = table.fieldIndex(field);
        if (i < 0 || !table.setValue(i, value)) {
            if (errorText)
                *errorText = table.lastError().isEmpty()
                                 ? QStringLiteral("The field %1 does not exist in %2.").arg(field, table.tableName())
                                 : table.lastError();
            return false;
        }
    }
    return true;
}

FieldValues numberedValues(const QStringList& names, QString (*field)(int))
{
    FieldValues values;
    for (int i = 0; i < names.size(); ++i)
        values.append({field(i + 1), names[i]});
    return values;
}

} // namespace

bool PostOptionsTables(Table& config, const FieldValues& configValues, Table& statTypes, const QStringList& statNames,
                       Table& levels, const QStringList& levelNames, QString* errorText)
{
    const std::pair<Table*, FieldValues> work[] = {
        {&config, configValues},
        {&statTypes, numberedValues(statNames, StatTypeField)},
        {&levels, numberedValues(levelNames, LevelField)},
    };
    for (const auto& [table, values] : work) {
        if (!beginEdit(*table, errorText) || !setValues(*table, values, errorText))
            return false;
    }
    Transaction tx{&config, &statTypes, &levels};
    if (!tx.isActive()) {
        if (errorText)
            *errorText = tx.error();
        return false;
    }
    for (const auto& [table, values] : work) {
        if (!table->post()) {
            if (errorText)
                *errorText = table->lastError();
            tx.rollback();
            // A table posted before the failure is back on the stored row: put the
            // values into it again so that the next attempt saves them too.
            for (const auto& [other, otherValues] : work) {
                if (other->state() == Table::State::Browse) {
                    QString ignored;
                    if (beginEdit(*other, &ignored))
                        setValues(*other, otherValues, &ignored);
                }
            }
            return false;
        }
    }
    if (!tx.commit()) {
        if (errorText)
            *errorText = tx.error();
        for (const auto& [table, values] : work) {
            QString ignored;
            if (beginEdit(*table, &ignored))
                setValues(*table, values, &ignored);
        }
        return false;
    }
    return true;
}

} // namespace qvr
