#include "letters/master_library.h"

#include "core/storage/table.h"

#include <QVariantList>

namespace qvr {

bool LetterAdminMode = false;

namespace {

// Switches a table to another index for the length of one operation.
class IndexScope {
public:
    IndexScope(Table& table, const QString& index) : m_table(table), m_previous(table.indexName())
    {
        if (m_previous != index)
            m_table.setIndexName(index);
    }
    ~IndexScope()
    {
        if (m_table.indexName() != m_previous)
            m_table.setIndexName(m_previous);
    }

private:
    Table& m_table;
    QString m_previous;
};

bool isSystem(Table& table)
{
    return !table.isEmpty() && table["DEFAULT"].asBoolean();
}

bool exists(Table& table, const QString& index, const QString& key)
{
    IndexScope scope(table, index);
    return table.findKey({key}) && table[index].asString() == key;
}

} // namespace

int NextUserLetterId(Table& letters)
{
    IndexScope scope(letters, QStringLiteral("LETTERID"));
    const qint64 highest = letters.last() ? letters["LETTERID"].asInteger() : 0;
    return int(std::max<qint64>(highest + 1, kFirstUserLetterId));
}

QString LetterEditRefusal(Table& letters, bool adminMode)
{
    return isSystem(letters) && !adminMode ? QString::fromUtf8(librarytext::LetterNotEditable) : QString();
}

QString LetterDeleteRefusal(Table& letters)
{
    return isSystem(letters) ? QString::fromUtf8(librarytext::LetterNotDeletable) : QString();
}

QString CategoryDeleteRefusal(Table& categories)
{
    return isSystem(categories) ? QString::fromUtf8(librarytext::CategoryNotDeletable) : QString();
}

QString SubcategoryDeleteRefusal(Table& subcategories)
{
    return isSystem(subcategories) ? QString::fromUtf8(librarytext::SubcategoryNotDeletable) : QString();
}

bool AddOfficeLetter(Table& letters, const QString& catIdent, const QString& subIdent, const QString& name,
                     const QString& copyFrom, QString* message)
{
    if (exists(letters, QStringLiteral("LETTERNAME"), name)) {
        *message = QString::fromUtf8(librarytext::LetterNameTaken);
        return false;
    }
    QString text;
    if (!copyFrom.isEmpty() && exists(letters, QStringLiteral("LETTERNAME"), copyFrom)) {
        IndexScope scope(letters, QStringLiteral("LETTERNAME"));
        letters.findKey({copyFrom});
        text = letters["LETTER"].asString();
    }
    const int id = NextUserLetterId(letters);
    if (!letters.append())
        return *message = letters.lastError(), false;
    letters["LETTERID"].setValue(id);
    letters["CATIDENT"].setValue(catIdent);
    letters["SUBIDENT"].setValue(subIdent);
    letters["LETTERNAME"].setValue(name);
    letters["DEFAULT"].setValue(false);
    letters["LETTER"].setValue(text);
    if (!letters.post()) {
        *message = letters.lastError();
        letters.cancel();
        return false;
    }
    return true;
}

bool AddOfficeCategory(Table& categories, const QString& ident, const QString& name, QString* message)
{
    if (exists(categories, QStringLiteral("CATIDENT"), ident)) {
        *message = QString::fromUtf8(librarytext::CategoryIdTaken);
        return false;
    }
    if (!categories.append())
        return *message = categories.lastError(), false;
    categories["CATIDENT"].setValue(ident);
    categories["CATDESC"].setValue(name);
    categories["DEFAULT"].setValue(false);
    if (!categories.post()) {
        *message = categories.lastError();
        categories.cancel();
        return false;
    }
    return true;
}

bool AddOfficeSubcategory(Table& subcategories, const QString& catIdent, const QString& ident, const QString& name,
                          QString* message)
{
    if (exists(subcategories, QStringLiteral("SUBIDENT"), ident)) {
        *message = QString::fromUtf8(librarytext::SubcategoryIdTaken);
        return false;
    }
    if (!subcategories.append())
        return *message = subcategories.lastError(), false;
    subcategories["CATIDENT"].setValue(catIdent);
    subcategories["SUBIDENT"].setValue(ident);
    subcategories["SUBCATDESC"].setValue(name);
    subcategories["DEFAULT"].setValue(false);
    if (!subcategories.post()) {
        *message = subcategories.lastError();
        subcategories.cancel();
        return false;
    }
    return true;
}

bool RemoveSubcategoryAndLetters(Table& subcategories, Table& letters)
{
    if (subcategories.isEmpty())
        return false;
    const QString subIdent = subcategories["SUBIDENT"].asString();
    {
        IndexScope scope(letters, QStringLiteral("SUBIDENT"));
        while (letters.findKey({subIdent}) && letters["SUBIDENT"].asString() == subIdent) {
            if (!letters.deleteRecord())
                return false;
        }
    }
    return subcategories.deleteRecord();
}

bool RemoveCategoryAndContents(Table& categories, Table& subcategories, Table& letters)
{
    if (categories.isEmpty())
        return false;
    const QString catIdent = categories["CATIDENT"].asString();
    {
        IndexScope scope(subcategories, QStringLiteral("CATIDENT"));
        while (subcategories.findKey({catIdent}) && subcategories["CATIDENT"].asString() == catIdent) {
            if (!RemoveSubcategoryAndLetters(subcategories, letters))
                return false;
        }
    }
    return categories.deleteRecord();
}

} // namespace qvr
