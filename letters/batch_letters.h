#pragma once

#include "core/storage/connection.h"
#include "core/storage/table.h"

#include <QString>

#include <functional>

class QPagedPaintDevice;

namespace qvr {

inline constexpr const char* kBatchLetterKey = "000-LETTER";
inline constexpr const char* kNoPatientsSelected =
    "There are no patients selected for this batch.  At least one patient must be selected.";
// "One or more of the new patients ... already exists in the " + group + " account group. ..."
QString DuplicateNewPatientMessage(const QString& groupName);

// Called between records of a long step with the records done and the total; false
// stops the step (the user cancelled).
using BatchProgress = std::function<bool(qint64 done, qint64 total)>;

// One user's batch of letters for one account group. The new patients, the template and
// the generated letters live in the user's working tables under Temp/ of the data folder
// (made from the account table's template, emptied when the batch starts, deleted when it
// ends), so the shared data changes only when the batch is finalised, apart from the
// selection marks (MISCBOOL) on the group's accounts, which are posted at once.
class BatchLetters {
public:
    BatchLetters(Connection& connection, const QString& userNo);
    ~BatchLetters();
    BatchLetters(const BatchLetters&) = delete;
    BatchLetters& operator=(const BatchLetters&) = delete;

    // Creates the Temp folder when missing, opens the group's user fields and makes the
    // new-patient and template tables afresh. False (the user was told) when any of it
    // failed.
    bool start(const QString& groupName, double groupNo);
    // Closes the working tables and deletes their files.
    void finish();

    const QString& groupName() const { return m_groupName; }
    double groupNo() const { return m_groupNo; }
    // Another group for the batch: merging, user fields and finalising follow it.
    bool setGroup(const QString& groupName, double groupNo);

    // The template: stands on its one record "000-LETTER" whose STATNOTE holds it.
    Table& templateTable() { return m_letter; }
    // Writes the template record (found or appended) with this document.
    bool setTemplate(const QString& rtf);
    QString templateText();

    // The new patients of the batch (account layout, index ACTNUMBER). MISCBOOL is their
    // "Include": an unticked one stays out of the batch. MISC1 holds the account name.
    Table& newPatients() { return m_batch; }
    qint64 newPatientCount();

    // Selection marks on the shared account table, posted at once.
    bool setMark(const QString& accountNo, bool marked);
    qint64 markedCount();

    enum class Outcome { Done, Refused, Cancelled, Failed };
    struct Result {
        Outcome outcome = Outcome::Failed;
        QString message; // fit to show; empty when Done or Cancelled
        qint64 count = 0;
    };

    // Checks the new patients, copies them and the marked accounts into the working
    // table and merges each one's letter (header, template, footer, margins). Refusals
    // carry the exact message to show.
    Result generate(const BatchProgress& progress = {});
    // The generated letters, in batch order (new patients first), once generated.
    Table& generated() { return m_temp; }
    qint64 generatedCount();

    // Prints every generated letter, in batch order, each in full, as one job on `device`
    // (whose page layout follows the letters). Reads one letter at a time.
    Result print(QPagedPaintDevice& device, const BatchProgress& progress = {});

    // Stores each generated letter with its account (the new patients become accounts
    // with their user-field rows), dated today, then clears the group's marks. Each
    // account's changes are all-or-nothing, and an account already stored by an earlier,
    // interrupted run is not stored again.
    Result finalise(const QString& description, const QString& letterName, const BatchProgress& progress = {});

    // Test seam: finalising stops, as a crash right after a commit would, once this many
    // records of the batch are stored; -1 never.
    int stopFinaliseAfter = -1;

private:
    bool openWork(Table& table, const QString& suffix, const QString& index);
    bool emptyWork(Table& table);
    QString workFile(const QString& suffix) const;

    Connection& m_connection;
    QString m_userNo;
    QString m_groupName;
    double m_groupNo = 0;
    Table m_batch;
    Table m_letter;
    Table m_temp;
};

} // namespace qvr
