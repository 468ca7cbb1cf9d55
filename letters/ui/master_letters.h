#pragma once

#include "core/storage/table.h"
#include "ui/qvr_dialog.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTextEdit;
class TQVRPlace;

namespace qvr {
class Connection;
}

// The name and identifier dialog of new categories, subcategories and letters. For a
// letter the identifier is hidden and "Copy From:" offers the library's letters.
class TFrmNewCat : public TQVRDialog {
    Q_OBJECT
public:
    enum class Kind { Category, Letter };
    TFrmNewCat(Kind kind, const QString& caption, const QString& text, const QStringList& copyFrom = {},
               QWidget* parent = nullptr);
    QString name() const;
    QString ident() const;
    // The letter chosen under "Copy From:"; empty for a blank letter.
    QString copyFrom() const;

    QLineEdit* EdName;
    QLineEdit* EdIdent;
    QComboBox* CmBxCopy;
};

// What the Quick View window reads and how it is titled: the master letters by default;
// the batch of letters shows its generated letters by patient name.
struct QuickViewFields {
    QString caption = QStringLiteral("Quick View");
    QString nameLabel = QStringLiteral("Letter Name:");
    QString nameField = QStringLiteral("LETTERNAME");
    QString letterField = QStringLiteral("LETTER");
    QString indexName = QStringLiteral("CATSUBLET");
    QString closeText = QStringLiteral("&Ok");
};

// A read-only view of the master letters, stepping through the whole library.
class TFrmQckView : public TQVRDialog {
    Q_OBJECT
public:
    using View = QuickViewFields;
    TFrmQckView(qvr::Table& letters, const QString& settingsFile, QWidget* parent = nullptr, const View& view = View());
    QString shownLetter() const;

    QLabel* LblName;
    QTextEdit* EdLetter;
    QPushButton* BtnNext;
    QPushButton* BtnPrevious;

private:
    void showCurrent();
    qvr::Table& m_letters;
    View m_view;
};

// Master Appeal Letters: the categories, subcategories and letters of the library.
class TFrmMasterLetter : public QWidget {
    Q_OBJECT
public:
    explicit TFrmMasterLetter(qvr::Connection& connection, QWidget* parent = nullptr);
    ~TFrmMasterLetter() override;

    QComboBox* CmBxCategory;
    QComboBox* CmBxSubCategory;
    QListWidget* LBLetters;
    QCheckBox* ChkDefault;
    QPushButton* BtnNewCat;
    QPushButton* BtnRemoveCat;
    QPushButton* BtnNewSubCat;
    QPushButton* BtnRemoveSubCat;
    QPushButton* BtnNewLetter;
    QPushButton* BtnEditLetter;
    QPushButton* BtnPrintLetter;
    QPushButton* BtnRemoveLetter;
    QPushButton* BtnQuickView;
    QPushButton* BtnClose;

public Q_SLOTS:
    void BtnNewCatClick();
    void BtnRemoveCatClick();
    void BtnNewSubCatClick();
    void BtnRemoveSubCatClick();
    void BtnNewLetterClick();
    void BtnEditLetterClick();
    void BtnPrintLetterClick();
    void BtnRemoveLetterClick();
    void BtnQuickViewClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void fillCategories(const QString& select = {});
    void fillSubcategories(const QString& select = {});
    void fillLetters(const QString& select = {});
    bool locateLetter();
    void updateButtons();
    // The shown category's identifier; the shown subcategory's when it belongs to it.
    QString categoryIdent() const;
    QString subcategoryIdent() const;
    void openEditor(int mode);

    qvr::Table TblCategory;
    qvr::Table TblSubCategory;
    qvr::Table TblLetters;
    TQVRPlace* Placement1;
    QString m_settingsFile;
    QString m_catIdent;
    QString m_subIdent;
    bool m_subBelongs = false;
    bool m_opened = false;
    bool m_placed = false;
};
