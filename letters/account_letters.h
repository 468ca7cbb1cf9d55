#pragma once

#include <QByteArray>
#include <QDate>
#include <QString>

// The letters of an account (Letters.ADT) without a window: the letter settings of the
// group or the configuration, the first document of a new letter, the record of a print
// and the address label taken from the printed letter.

namespace qvr {

class Table;

// True: the letter header, footer and margins come from the configuration; false: from
// the account group. Process-wide, set by SetDefaultLetter for the next letter or batch.
extern bool LetterSettingsFromConfig;

// Finds the group `groupName` in `accountGroups` (index ACTGRPNAME) and sets
// LetterSettingsFromConfig from its DEFLETTER, UseConfigProvider from its DEFPROVIDE (both
// true when the group is not found) and NewLetterMargins from the configuration's current
// row or from the group's, as LetterSettingsFromConfig says. Leaves `accountGroups` on the
// group when found.
void SetDefaultLetter(Table& accountGroups, Table& configuration, const QString& groupName);

// The letter HEADER and FOOTER a new letter gets, from the source SetDefaultLetter chose.
// Call SetDefaultLetter first: it positions `accountGroups` on the group.
struct LetterFrame {
    QString header;
    QString footer;
};
LetterFrame CurrentLetterFrame(Table& accountGroups, Table& configuration, const QString& groupName);

// The document of a new letter: the header, a paragraph break, the template, a paragraph
// break, the footer, each part RTF (or plain text). A missing part is an empty part; the
// page settings are the header's. Markers stay as they are, to be merged on opening.
QByteArray ComposeLetter(const QString& header, const QString& letterTemplate, const QString& footer);

struct NewAccountLetter {
    double groupNo = 0;
    QString accountNo;
    QString description;
    QString catIdent;
    QString subIdent;
    QString letterName;
    QByteArray document; // empty for a blank letter
};

// Appends the letter to `letters` (open on Letters.ADT) and posts it, created today; the
// new letter is current. False with *error when the table refuses: nothing is kept.
bool AddAccountLetter(Table& letters, const NewAccountLetter& letter, QString* error);

// The print of the current letter: DATELPRINT today, DATEFPRINT too when still empty.
bool RecordLetterPrint(Table& letters, QString* error);

// The address label of a printed letter: the line holding "Attn:" gives the contact (what
// follows the marker, blanks removed), the next line the name, and the three after that
// the address (the first, then the second and the third when not empty, joined by line
// feeds). False when the letter has no "Attn:".
struct LetterLabel {
    QString contact;
    QString name;
    QString address;
};
bool ExtractLetterLabel(const QString& plainText, LetterLabel* label);

// Appends the label to the label queue (`labels` open on labels.adt), to be printed.
bool QueueLetterLabel(Table& labels, const LetterLabel& label, QString* error);

} // namespace qvr
