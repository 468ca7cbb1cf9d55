#include "letters/ui/master_letters.h"

#include "admin/session_user.h"
#include "core/process_state.h"
#include "core/services/message_service.h"
#include "core/settings/settings.h"
#include "core/storage/connection.h"
#include "core/storage/table_files.h"
#include "letters/letter_editing.h"
#include "letters/master_library.h"
#include "letters/ui/editor.h"
#include "letters/ui/letter_file_windows.h"
#include "richtext/rtf_reader.h"
#include "ui/buttons.h"
#include "ui/mdi_child.h"
#include "ui/qvr_place.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTextEdit>
#include <QVBoxLayout>

using namespace qvr;

namespace {

const QString kBlankLetter = QStringLiteral("*** Create a blank letter ***");

} // namespace

// ---------------------------------------------------------------------------

TFrmNewCat::TFrmNewCat(Kind kind, const QString& caption, const QString& text, const QStringList& copyFrom,
                       QWidget* parent)
    : TQVRDialog(parent)
{
    setObjectName(QStringLiteral("FrmNewCat"));
    setWindowTitle(caption);
    auto* info = new QLabel(text, this);
    info->setWordWrap(true);
    EdName = new QLineEdit(this);
    EdName->setObjectName(QStringLiteral("EdName"));
    EdName->setMaxLength(80);
    EdIdent = new QLineEdit(this);
    EdIdent->setObjectName(QStringLiteral("EdIdent"));
    EdIdent->setMaxLength(20);
    CmBxCopy = new QComboBox(this);
    CmBxCopy->setObjectName(QStringLiteral("CmBxCopy"));
    CmBxCopy->addItem(kBlankLetter);
    CmBxCopy->addItems(copyFrom);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("&Name:"), EdName);
    if (kind == Kind::Letter) {
        EdIdent->hide();
        form->addRow(QStringLiteral("Copy From:"), CmBxCopy);
    } else {
        CmBxCopy->hide();
        form->addRow(QStringLiteral("&Identifier:"), EdIdent);
    }
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(info);
    layout->addLayout(form);
    layout->addWidget(okCancelButtons(this, [this] {
        if (EdName->text().trimmed().isEmpty()) {
            warn(QStringLiteral("The Name field cannot be blank."));
            EdName->setFocus();
            return;
        }
        accept();
    }));
    setMinimumWidth(420);
}

QString TFrmNewCat::name() const
{
    return EdName->text().trimmed();
}

QString TFrmNewCat::ident() const
{
    return EdIdent->text().trimmed();
}

QString TFrmNewCat::copyFrom() const
{
    return CmBxCopy->currentIndex() > 0 ? CmBxCopy->currentText() : QString();
}

// ---------------------------------------------------------------------------

TFrmQckView::TFrmQckView(Table& letters, const QString& settingsFile, QWidget* parent, const View& view)
    : TQVRDialog(parent), m_letters(letters), m_view(view)
{
    setObjectName(QStringLiteral("FrmQckView"));
    setWindowTitle(view.caption);
    auto* place = new TQVRPlace(this);
    place->setIniFileName(settingsFile);
    place->setEntry(QStringLiteral("FrmQckView"));
    LblName = new QLabel(this);
    LblName->setObjectName(QStringLiteral("LblName"));
    EdLetter = new QTextEdit(this);
    EdLetter->setObjectName(QStringLiteral("EdLetter"));
    EdLetter->setReadOnly(true);
    // Wrapped to the view, so a letter reads without scrolling sideways; a wide table or
    // picture still brings the horizontal bar.
    EdLetter->setLineWrapMode(QTextEdit::WidgetWidth);
    BtnPrevious = NamedButton(QStringLiteral("<< &Previous"), "BtnPrevious", this);
    BtnNext = NamedButton(QStringLiteral("&Next >>"), "BtnNext", this);
    auto* ok = NamedButton(view.closeText, "BtnOk", this);
    ok->setDefault(true);
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(view.nameLabel, this));
    top->addWidget(LblName, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(BtnPrevious);
    buttons->addWidget(BtnNext);
    buttons->addStretch(1);
    buttons->addWidget(ok);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(EdLetter, 1);
    layout->addLayout(buttons);
    setMinimumSize(520, 420);
    resize(700, 600);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(BtnNext, &QPushButton::clicked, this, [this] {
        if (m_letters.next() && !m_letters.eof())
            showCurrent();
        else
            m_letters.last();
    });
    connect(BtnPrevious, &QPushButton::clicked, this, [this] {
        if (m_letters.prior() && !m_letters.bof())
            showCurrent();
        else
            m_letters.first();
    });
    m_letters.setIndexName(view.indexName);
    showCurrent();
    place->PlaceOnOpen();
}

QString TFrmQckView::shownLetter() const
{
    return LblName->text();
}

void TFrmQckView::showCurrent()
{
    LblName->setText(m_letters[m_view.nameField].asString());
    EdLetter->document()->clear();
    readRtf(m_letters[m_view.letterField].asString().toLatin1(), *EdLetter->document());
    EdLetter->moveCursor(QTextCursor::Start);
}

// ---------------------------------------------------------------------------

TFrmMasterLetter::TFrmMasterLetter(Connection& connection, QWidget* parent)
    : QWidget(parent), TblCategory(&connection), TblSubCategory(&connection), TblLetters(&connection)
{
    setObjectName(QStringLiteral("FrmMasterLetter"));
    setWindowTitle(QStringLiteral("Master Appeal Letters"));
    setAttribute(Qt::WA_DeleteOnClose);
    m_settingsFile = UserSettings::filePath(connection.dataFolder(), SessionSettingsNo());
    Placement1 = new TQVRPlace(this);
    Placement1->setObjectName(QStringLiteral("Placement1"));
    Placement1->setIniFileName(m_settingsFile);
    Placement1->setEntry(QStringLiteral("FrmMasterLetter"));
    LetterAdminMode = false;

    CmBxCategory = new QComboBox(this);
    CmBxCategory->setObjectName(QStringLiteral("CmBxCategory"));
    CmBxSubCategory = new QComboBox(this);
    CmBxSubCategory->setObjectName(QStringLiteral("CmBxSubCategory"));
    LBLetters = new QListWidget(this);
    LBLetters->setObjectName(QStringLiteral("LBLetters"));
    ChkDefault = new QCheckBox(QStringLiteral("Default Letter"), this);
    ChkDefault->setObjectName(QStringLiteral("ChkDefault"));
    ChkDefault->setAttribute(Qt::WA_TransparentForMouseEvents);
    ChkDefault->setFocusPolicy(Qt::NoFocus);
    BtnNewCat = NamedButton(QStringLiteral("New"), "BtnNewCat", this);
    BtnRemoveCat = NamedButton(QStringLiteral("Remove"), "BtnRemoveCat", this);
    BtnNewSubCat = NamedButton(QStringLiteral("New"), "BtnNewSubCat", this);
    BtnRemoveSubCat = NamedButton(QStringLiteral("Remove"), "BtnRemoveSubCat", this);
    BtnNewLetter = NamedButton(QStringLiteral("&New Letter"), "BtnNewLetter", this);
    BtnEditLetter = NamedButton(QStringLiteral("&Edit Letter"), "BtnEditLetter", this);
    BtnPrintLetter = NamedButton(QStringLiteral("&Print Letter"), "BtnPrintLetter", this);
    BtnRemoveLetter = NamedButton(QStringLiteral("&Remove Letter"), "BtnRemoveLetter", this);
    BtnQuickView = NamedButton(QStringLiteral("Quick &View"), "BtnQuickView", this);
    BtnClose = NamedButton(QStringLiteral("&Close"), "BtnClose", this);

    auto* lblCat = new QLabel(QStringLiteral("Ca&tegory:"), this);
    lblCat->setBuddy(CmBxCategory);
    auto* lblSub = new QLabel(QStringLiteral("&Subcategory:"), this);
    lblSub->setBuddy(CmBxSubCategory);
    auto* lblLetters = new QLabel(QStringLiteral("&Letters:"), this);
    lblLetters->setBuddy(LBLetters);
    auto* grid = new QGridLayout;
    grid->addWidget(lblCat, 0, 0);
    grid->addWidget(CmBxCategory, 0, 1);
    grid->addWidget(BtnNewCat, 0, 2);
    grid->addWidget(BtnRemoveCat, 0, 3);
    grid->addWidget(lblSub, 1, 0);
    grid->addWidget(CmBxSubCategory, 1, 1);
    grid->addWidget(BtnNewSubCat, 1, 2);
    grid->addWidget(BtnRemoveSubCat, 1, 3);
    grid->setColumnStretch(1, 1);
    auto* side = new QVBoxLayout;
    for (QPushButton* b : {BtnNewLetter, BtnEditLetter, BtnPrintLetter, BtnRemoveLetter, BtnQuickView})
        side->addWidget(b);
    side->addWidget(ChkDefault);
    side->addStretch(1);
    side->addWidget(BtnClose);
    auto* middle = new QHBoxLayout;
    middle->addWidget(LBLetters, 1);
    middle->addLayout(side);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(lblLetters);
    layout->addLayout(middle, 1);
    setMinimumSize(560, 360);
    setTabOrder(CmBxCategory, BtnNewCat);
    setTabOrder(BtnNewCat, BtnRemoveCat);
    setTabOrder(BtnRemoveCat, CmBxSubCategory);
    setTabOrder(CmBxSubCategory, BtnNewSubCat);
    setTabOrder(BtnNewSubCat, BtnRemoveSubCat);
    setTabOrder(BtnRemoveSubCat, LBLetters);
    setTabOrder(LBLetters, BtnNewLetter);
    setTabOrder(BtnNewLetter, BtnEditLetter);
    setTabOrder(BtnEditLetter, BtnPrintLetter);
    setTabOrder(BtnPrintLetter, BtnRemoveLetter);
    setTabOrder(BtnRemoveLetter, BtnQuickView);
    setTabOrder(BtnQuickView, BtnClose);

    connect(BtnNewCat, &QPushButton::clicked, this, &TFrmMasterLetter::BtnNewCatClick);
    connect(BtnRemoveCat, &QPushButton::clicked, this, &TFrmMasterLetter::BtnRemoveCatClick);
    connect(BtnNewSubCat, &QPushButton::clicked, this, &TFrmMasterLetter::BtnNewSubCatClick);
    connect(BtnRemoveSubCat, &QPushButton::clicked, this, &TFrmMasterLetter::BtnRemoveSubCatClick);
    connect(BtnNewLetter, &QPushButton::clicked, this, &TFrmMasterLetter::BtnNewLetterClick);
    connect(BtnEditLetter, &QPushButton::clicked, this, &TFrmMasterLetter::BtnEditLetterClick);
    connect(BtnPrintLetter, &QPushButton::clicked, this, &TFrmMasterLetter::BtnPrintLetterClick);
    connect(BtnRemoveLetter, &QPushButton::clicked, this, &TFrmMasterLetter::BtnRemoveLetterClick);
    connect(BtnQuickView, &QPushButton::clicked, this, &TFrmMasterLetter::BtnQuickViewClick);
    connect(BtnClose, &QPushButton::clicked, this, [this] { CloseMdiChild(this); });
    connect(LBLetters, &QListWidget::itemDoubleClicked, this, &TFrmMasterLetter::BtnEditLetterClick);

    m_opened = OpenCategories(TblCategory) && OpenSubCategories(TblSubCategory) && OpenMasterLetters(TblLetters);
    if (!m_opened)
        return;
    TblCategory.setIndexName(QStringLiteral("CATDESC"));
    TblSubCategory.setIndexName(QStringLiteral("CATIDENT"));
    TblLetters.setIndexName(QStringLiteral("CATSUBLET"));
    fillCategories();
    connect(CmBxCategory, &QComboBox::currentIndexChanged, this, [this] { fillSubcategories(); });
    connect(CmBxSubCategory, &QComboBox::currentIndexChanged, this, [this] { fillLetters(); });
    connect(LBLetters, &QListWidget::currentRowChanged, this, [this] {
        locateLetter();
        updateButtons();
    });
    // The maintenance mode lets system letters be edited until the window is next opened.
    auto* admin = new QAction(this);
    admin->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F12));
    admin->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(admin);
    connect(admin, &QAction::triggered, this, [this] {
        LetterAdminMode = true;
        updateButtons();
        if (TblLetters.isEmpty())
            return;
        TFrmAdminLetters window(TblLetters, TblCategory, TblSubCategory, *TblLetters.connection(), this);
        window.exec();
        fillLetters();
    });
}

TFrmMasterLetter::~TFrmMasterLetter()
{
    if (m_opened)
        Placement1->SavePlacement();
}

void TFrmMasterLetter::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    ShowMdiChild(this, Placement1, m_opened, &m_placed);
}

void TFrmMasterLetter::fillCategories(const QString& select)
{
    {
        const QSignalBlocker block(CmBxCategory);
        CmBxCategory->clear();
        for (bool ok = TblCategory.first(); ok && !TblCategory.eof(); ok = TblCategory.next())
            CmBxCategory->addItem(TblCategory["CATDESC"].asString(), TblCategory["CATIDENT"].asString());
        const int at = select.isEmpty() ? 0 : CmBxCategory->findData(select);
        CmBxCategory->setCurrentIndex(CmBxCategory->count() ? std::max(at, 0) : -1);
    }
    fillSubcategories();
}

void TFrmMasterLetter::fillSubcategories(const QString& select)
{
    m_catIdent = CmBxCategory->currentData().toString();
    {
        const QSignalBlocker block(CmBxSubCategory);
        CmBxSubCategory->clear();
        if (!m_catIdent.isEmpty() && TblSubCategory.findKey({m_catIdent})) {
            for (; !TblSubCategory.eof() && TblSubCategory["CATIDENT"].asString() == m_catIdent; TblSubCategory.next())
                CmBxSubCategory->addItem(TblSubCategory["SUBCATDESC"].asString(),
                                         TblSubCategory["SUBIDENT"].asString());
        }
        const int at = select.isEmpty() ? 0 : CmBxSubCategory->findData(select);
        CmBxSubCategory->setCurrentIndex(CmBxSubCategory->count() ? std::max(at, 0) : -1);
    }
    fillLetters();
}

void TFrmMasterLetter::fillLetters(const QString& select)
{
    m_subIdent = CmBxSubCategory->currentData().toString();
    m_subBelongs = !m_subIdent.isEmpty();
    const QSignalBlocker block(LBLetters);
    LBLetters->clear();
    if (m_subBelongs && TblLetters.findKey({m_catIdent, m_subIdent})) {
        for (; !TblLetters.eof() && TblLetters["CATIDENT"].asString() == m_catIdent &&
               TblLetters["SUBIDENT"].asString() == m_subIdent;
             TblLetters.next())
            LBLetters->addItem(TblLetters["LETTERNAME"].asString());
    }
    QList<QListWidgetItem*> found =
        select.isEmpty() ? QList<QListWidgetItem*>() : LBLetters->findItems(select, Qt::MatchExactly);
    LBLetters->setCurrentRow(found.isEmpty() ? (LBLetters->count() ? 0 : -1) : LBLetters->row(found.front()));
    locateLetter();
    updateButtons();
}

bool TFrmMasterLetter::locateLetter()
{
    if (LBLetters->currentRow() < 0 && LBLetters->count() > 0)
        LBLetters->setCurrentRow(0);
    QListWidgetItem* item = LBLetters->currentItem();
    if (!item) {
        ChkDefault->setChecked(false);
        return false;
    }
    const bool found = TblLetters.findKey({m_catIdent, m_subIdent, item->text()}) &&
                       TblLetters["LETTERNAME"].asString() == item->text();
    ChkDefault->setChecked(found && TblLetters["DEFAULT"].asBoolean());
    return found;
}

void TFrmMasterLetter::updateButtons()
{
    const bool category = CmBxCategory->currentIndex() >= 0;
    const bool subcategory = CmBxSubCategory->currentIndex() >= 0;
    const bool letter = LBLetters->currentItem() != nullptr;
    const bool system = letter && ChkDefault->isChecked();
    BtnNewCat->setEnabled(category);
    BtnRemoveCat->setEnabled(category);
    BtnNewSubCat->setEnabled(category);
    BtnRemoveSubCat->setEnabled(subcategory);
    BtnNewLetter->setEnabled(subcategory);
    BtnQuickView->setEnabled(letter);
    BtnPrintLetter->setEnabled(letter);
    BtnEditLetter->setEnabled(letter && (!system || LetterAdminMode));
    BtnRemoveLetter->setEnabled(letter && !system);
}

QString TFrmMasterLetter::categoryIdent() const
{
    return m_catIdent;
}

QString TFrmMasterLetter::subcategoryIdent() const
{
    return m_subBelongs ? m_subIdent : QString();
}

void TFrmMasterLetter::BtnNewCatClick()
{
    for (;;) {
        TFrmNewCat dialog(TFrmNewCat::Kind::Category, QStringLiteral("New Category"),
                          QStringLiteral("Enter the Category Name and Identifier for the new Category.  The Identifier "
                                         "field is used internally by the system and must be unique."),
                          {}, this);
        if (dialog.exec() != QDialog::Accepted)
            return;
        if (dialog.ident().isEmpty()) {
            warn(QStringLiteral("The Category Identifier cannot be blank. "));
            return;
        }
        QString message;
        TblCategory.setIndexName(QStringLiteral("CATIDENT"));
        const bool added = AddOfficeCategory(TblCategory, dialog.ident(), dialog.name(), &message);
        TblCategory.setIndexName(QStringLiteral("CATDESC"));
        if (added) {
            fillCategories(dialog.ident());
            return;
        }
        warn(message);
        if (message != QString::fromUtf8(librarytext::CategoryIdTaken))
            return;
    }
}

void TFrmMasterLetter::BtnNewSubCatClick()
{
    for (;;) {
        TFrmNewCat dialog(TFrmNewCat::Kind::Category, QStringLiteral("New Subcategory"),
                          QStringLiteral("Enter the Subcategory Name and Identifier for the new Subcategory.  The "
                                         "Identifier field is used internally by the system and must be unique."),
                          {}, this);
        if (dialog.exec() != QDialog::Accepted)
            return;
        if (dialog.ident().isEmpty()) {
            warn(QStringLiteral("The Subcategory Identifier cannot be blank. "));
            return;
        }
        QString message;
        if (AddOfficeSubcategory(TblSubCategory, m_catIdent, dialog.ident(), dialog.name(), &message)) {
            fillSubcategories(dialog.ident());
            return;
        }
        warn(message);
        if (message != QString::fromUtf8(librarytext::SubcategoryIdTaken))
            return;
    }
}

void TFrmMasterLetter::BtnRemoveCatClick()
{
    TblCategory.setIndexName(QStringLiteral("CATIDENT"));
    const bool found = TblCategory.findKey({m_catIdent}) && TblCategory["CATIDENT"].asString() == m_catIdent;
    const QString refusal = found ? CategoryDeleteRefusal(TblCategory) : QString();
    if (!found) {
        TblCategory.setIndexName(QStringLiteral("CATDESC"));
        return;
    }
    if (!refusal.isEmpty()) {
        TblCategory.setIndexName(QStringLiteral("CATDESC"));
        inform(refusal);
        return;
    }
    const QString name = CmBxCategory->currentText();
    if (confirm(QStringLiteral("Are you sure you want to delete the Category titled, ") + name + u'?',
                MsgButtons::YesNoCancel) == MsgAnswer::Yes) {
        if (!RemoveCategoryAndContents(TblCategory, TblSubCategory, TblLetters))
            error(TblCategory.lastError().isEmpty() ? TblLetters.lastError() : TblCategory.lastError());
    }
    TblCategory.setIndexName(QStringLiteral("CATDESC"));
    fillCategories();
}

void TFrmMasterLetter::BtnRemoveSubCatClick()
{
    TblSubCategory.setIndexName(QStringLiteral("SUBIDENT"));
    const bool found = TblSubCategory.findKey({m_subIdent}) && TblSubCategory["SUBIDENT"].asString() == m_subIdent;
    if (found) {
        const QString refusal = SubcategoryDeleteRefusal(TblSubCategory);
        if (!refusal.isEmpty()) {
            inform(refusal);
        } else if (confirm(QStringLiteral("Are you sure you want to delete the Subcategory titled, ") +
                               CmBxSubCategory->currentText() + u'?',
                           MsgButtons::YesNoCancel) == MsgAnswer::Yes) {
            if (!RemoveSubcategoryAndLetters(TblSubCategory, TblLetters))
                error(TblSubCategory.lastError());
        }
    }
    TblSubCategory.setIndexName(QStringLiteral("CATIDENT"));
    fillSubcategories();
}

void TFrmMasterLetter::BtnNewLetterClick()
{
    QStringList names;
    TblLetters.setIndexName(QStringLiteral("LETTERNAME"));
    for (bool ok = TblLetters.first(); ok && !TblLetters.eof(); ok = TblLetters.next())
        names << TblLetters["LETTERNAME"].asString();
    TblLetters.setIndexName(QStringLiteral("CATSUBLET"));
    for (;;) {
        TFrmNewCat dialog(TFrmNewCat::Kind::Letter, QStringLiteral("New Letter"),
                          QStringLiteral("Enter the Letter Name.  The Letter Name is used to identify the letter and "
                                         "must be unique."),
                          names, this);
        if (dialog.exec() != QDialog::Accepted)
            return;
        QString message;
        if (AddOfficeLetter(TblLetters, m_catIdent, subcategoryIdent(), dialog.name(), dialog.copyFrom(), &message)) {
            fillLetters(dialog.name());
            BtnEditLetterClick();
            return;
        }
        warn(message);
        if (message != QString::fromUtf8(librarytext::LetterNameTaken))
            return;
    }
}

void TFrmMasterLetter::openEditor(int mode)
{
    const QString name = TblLetters["LETTERNAME"].asString();
    RunEditor(this, mode, TblLetters, QStringLiteral("LETTER"), QStringLiteral("Master Appeal Letter: ") + name);
    fillLetters(name);
}

void TFrmMasterLetter::BtnEditLetterClick()
{
    if (!locateLetter())
        return;
    const QString refusal = LetterEditRefusal(TblLetters, LetterAdminMode);
    if (!refusal.isEmpty()) {
        inform(refusal);
        return;
    }
    openEditor(kEditMasterLetter);
}

void TFrmMasterLetter::BtnPrintLetterClick()
{
    if (locateLetter())
        openEditor(kPrintMasterLetter);
}

void TFrmMasterLetter::BtnRemoveLetterClick()
{
    if (!locateLetter())
        return;
    const QString refusal = LetterDeleteRefusal(TblLetters);
    if (!refusal.isEmpty()) {
        inform(refusal);
        return;
    }
    const QString name = TblLetters["LETTERNAME"].asString();
    if (confirm(QStringLiteral("Are you sure you want to delete the letter titled, ") + name + QStringLiteral(" ?"),
                MsgButtons::YesNoCancel) != MsgAnswer::Yes)
        return;
    if (!TblLetters.deleteRecord())
        error(TblLetters.lastError());
    fillLetters();
}

void TFrmMasterLetter::BtnQuickViewClick()
{
    if (!locateLetter())
        return;
    TFrmQckView view(TblLetters, m_settingsFile, this);
    view.exec();
    TblLetters.setIndexName(QStringLiteral("CATSUBLET"));
    fillLetters(LBLetters->currentItem() ? LBLetters->currentItem()->text() : QString());
}
