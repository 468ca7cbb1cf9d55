#pragma once

#include "ui/qvr_dialog.h"

#include "core/storage/table.h"

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;

namespace qvr {
class Connection;
}

// Admin Letters: the library's maintenance window on the current master letter (its
// administrative fields), and the files made from the library for work outside the program.
class TFrmAdminLetters : public TQVRDialog {
    Q_OBJECT
public:
    // `letters` stands on the letter to edit; `categories` and `subcategories` are open.
    TFrmAdminLetters(qvr::Table& letters, qvr::Table& categories, qvr::Table& subcategories,
                     qvr::Connection& connection, QWidget* parent = nullptr);
    ~TFrmAdminLetters() override;

    bool saveChanges();
    void cancelChanges();
    bool createLetterFiles();
    bool createImportFiles();

    QLineEdit* EdLetterName;
    QLineEdit* EdCatIdent;
    QLineEdit* EdSubIdent;
    QLineEdit* EdDate;
    QLineEdit* EdStateCode;
    QLineEdit* EdLetterId;
    QLineEdit* EdLink;
    QCheckBox* CkBxDefault;
    QLineEdit* EdFrom;
    QLineEdit* EdTo;
    QLineEdit* EdPath;
    QPlainTextEdit* Memo1;

private:
    qvr::Table& m_letters;
    qvr::Table& m_categories;
    qvr::Table& m_subcategories;
    qvr::Connection& m_connection;
    QString m_letterIndex, m_categoryIndex, m_subcategoryIndex;
};

// Create Letter File: every master letter of one state (and the federal ones) in one
// document, with its list of contents beside it.
class TFrmCreateLetterFile : public TQVRDialog {
    Q_OBJECT
public:
    explicit TFrmCreateLetterFile(qvr::Connection& connection, QWidget* parent = nullptr);
    bool create();
    QString documentPath() const;
    QString contentsPath() const;

    QLineEdit* EdState;
    QLineEdit* EdFolder;

private:
    qvr::Connection& m_connection;
};
