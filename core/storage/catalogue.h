#pragma once

#include <QString>
#include <QStringView>

#include <span>

namespace qvr {

// Field types of the table files. Text is cut to its width when set; Money is kept
// exactly as a count of 1/10000 units; Date has no time and is empty when unset.
enum class FieldType : unsigned char {
    Text,      // width = characters kept
    Memo,      // unbounded text (rich text of letters and notes lives here)
    Logical,   // true / false
    Integer,   // 64-bit whole number
    Double,    // floating point (group numbers ACTGRPORD are of this type)
    Money,     // exact, four decimals
    Date,      // calendar date, empty = no date
    Time,      // time of day
    TimeStamp, // date and time
    AutoInc,   // whole number assigned on append, one above the highest in the file
    Binary,    // raw bytes (pictures, attachments kept in the table)
};

struct FieldDef {
    const char* name;
    FieldType type;
    int width = 0; // characters for Text; 0 for the other types
};

struct IndexDef {
    const char* name;        // the named index ("ORDACTNUMBER")
    const char* keys;        // key fields in order, separated by ';' ("ACTGRPORD;ACTNUMBER");
                             // a leading '-' orders that key from high to low ("-DATE")
    bool noCase = false;     // text keys compare without regard to letter case
    bool unique = false;
};

// One template of StartFiles/. Table files made from a template hold one SQLite table
// of the template's name, its fields, and its named indexes.
struct TableDef {
    const char* name;        // template name, also the table's name inside the file ("Accounts")
    const char* fileName;    // canonical data file name ("Accounts.ADT"); "" for work copies only
    const char* kinds;       // file kinds the typed opener checks ("adt, adi, adm")
    std::span<const FieldDef> fields;
    std::span<const IndexDef> indexes;

    const FieldDef* field(QStringView fieldName) const;
    int fieldIndex(QStringView fieldName) const; // -1 when absent; names match without case
    const IndexDef* index(QStringView indexName) const;
};

// Every template, in a fixed order.
std::span<const TableDef> catalogue();
// The template of that name (matched without case), or nullptr.
const TableDef* findTableDef(QStringView templateName);

} // namespace qvr
