#include "letters/ui/select_letter.h"

#include "core/data_module.h"
#include "core/process_state.h"
#include "core/services/message_service.h"
#include "core/storage/table_files.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QScreen>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace qvr {

namespace {

const QString kIntro =
    QStringLiteral("This option will create a new letter for this patient and allow you to edit and print the letter.  "
                   "Select the Appeal Template that you want to copy from, or select a Blank Letter.");

// The letter number in a node's text "name (ID:n)": after the last "ID:" up to ")".
int letterIdOf(const QString& text)
{
    const int at = text.lastIndexOf(QLatin1String("ID:"));
    if (at < 0)
        return -1;
    const int end = text.indexOf(u')', at);
    bool ok = false;
    const int id = text.mid(at + 3, end < 0 ? -1 : end - at - 3).trimmed().toInt(&ok);
    return ok ? id : -1;
}

} // namespace

TFrmSelectLetter::TFrmSelectLetter(QWidget* parent) : TQVRDialog(parent)
{
    setObjectName(QStringLiteral("FrmSelectLetter"));
    setWindowTitle(QStringLiteral("New Letter"));

    LblIntro = new QLabel(kIntro, this);
    LblIntro->setObjectName(QStringLiteral("LblIntro"));
    LblIntro->setWordWrap(true);
    EdLetterDesc = new QLineEdit(this);
    EdLetterDesc->setObjectName(QStringLiteral("EdLetterDesc"));
    EdLetterDesc->setMaxLength(50);
    auto* lblDesc = new QLabel(QStringLiteral("Letter &Description:"), this);
    lblDesc->setBuddy(EdLetterDesc);
    CkBxBlank = new QCheckBox(QStringLiteral("&Blank Letter"), this);
    CkBxBlank->setObjectName(QStringLiteral("CkBxBlank"));

    auto* policy = new QGroupBox(QStringLiteral(" Insurance Policy Selection "), this);
    policy->setObjectName(QStringLiteral("GrpPolicy"));
    RdPrimary = new QRadioButton(QStringLiteral("Primary Policy"), policy);
    RdPrimary->setObjectName(QStringLiteral("RdPrimary"));
    RdPrimary->setChecked(true);
    RdSecondary = new QRadioButton(QStringLiteral("Secondary Policy"), policy);
    RdSecondary->setObjectName(QStringLiteral("RdSecondary"));
    auto* hint = new QLabel(
        QStringLiteral("Select the insurance policy to be used when filling letter template fields."), policy);
    hint->setWordWrap(true);
    auto* policyLayout = new QVBoxLayout(policy);
    auto* radios = new QHBoxLayout;
    radios->addWidget(RdPrimary);
    radios->addWidget(RdSecondary);
    radios->addStretch(1);
    policyLayout->addLayout(radios);
    policyLayout->addWidget(hint);

    TreeViewType = new QTreeWidget(this);
    TreeViewType->setObjectName(QStringLiteral("TreeViewType"));
    TreeViewType->setHeaderHidden(true);
    TreeViewType->setColumnCount(1);
    TreeViewType->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TreeViewType->setSelectionMode(QAbstractItemView::SingleSelection);

    auto* descRow = new QHBoxLayout;
    descRow->addWidget(lblDesc);
    descRow->addWidget(EdLetterDesc, 1);
    descRow->addWidget(CkBxBlank);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(LblIntro);
    layout->addLayout(descRow);
    layout->addWidget(policy);
    layout->addWidget(TreeViewType, 1);
    QDialogButtonBox* buttons = okCancelButtons(this, [this] { BtnOKClick(); });
    layout->addWidget(buttons);
    resize(520, 520);

    setTabOrder(EdLetterDesc, CkBxBlank);
    setTabOrder(CkBxBlank, RdPrimary);
    setTabOrder(RdPrimary, RdSecondary);
    setTabOrder(RdSecondary, TreeViewType);

    connect(TreeViewType, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
        // A double-click on a category or subcategory only opens or closes it.
        if (item && item->parent() && item->parent()->parent()) {
            TreeViewType->setCurrentItem(item);
            BtnOKClick();
        }
    });

    if (TDM1* dm = DM1()) {
        for (Table* t : {&TblCategory, &TblSubCategory, &TblMasterLetters})
            t->setConnection(&dm->AdsConnection1);
        TblCategory.setIndexName(QStringLiteral("CATDESC"));
        TblSubCategory.setIndexName(QStringLiteral("CATIDENT"));
        TblMasterLetters.setIndexName(QStringLiteral("CATSUBLET"));
        m_ready =
            OpenCategories(TblCategory) && OpenSubCategories(TblSubCategory) && OpenMasterLetters(TblMasterLetters);
    }
    if (m_ready)
        fillTree();
}

void TFrmSelectLetter::setIntroText(const QString& text)
{
    LblIntro->setText(text);
}

QString TFrmSelectLetter::description() const
{
    return EdLetterDesc->text();
}

bool TFrmSelectLetter::blankLetter() const
{
    return CkBxBlank->isChecked();
}

int TFrmSelectLetter::payer() const
{
    return RdPrimary->isChecked() ? 1 : 2;
}

void TFrmSelectLetter::fillTree()
{
    TreeViewType->clear();
    for (bool ok = TblCategory.first(); ok && !TblCategory.eof(); ok = TblCategory.next()) {
        const QString cat = TblCategory["CATIDENT"].asString();
        auto* catNode = new QTreeWidgetItem(TreeViewType, {TblCategory["CATDESC"].asString()});
        if (!TblSubCategory.findKey({cat}))
            continue;
        for (; !TblSubCategory.eof() && TblSubCategory["CATIDENT"].asString() == cat; TblSubCategory.next()) {
            const QString sub = TblSubCategory["SUBIDENT"].asString();
            auto* subNode = new QTreeWidgetItem(catNode, {TblSubCategory["SUBCATDESC"].asString()});
            if (!TblMasterLetters.findKey({cat, sub}))
                continue;
            for (; !TblMasterLetters.eof() && TblMasterLetters["CATIDENT"].asString() == cat &&
                   TblMasterLetters["SUBIDENT"].asString() == sub;
                 TblMasterLetters.next())
                new QTreeWidgetItem(subNode, {TblMasterLetters["LETTERNAME"].asString() + QStringLiteral(" (ID:") +
                                              TblMasterLetters["LETTERID"].asString() + u')'});
        }
    }
    if (TreeViewType->topLevelItemCount() > 0)
        TreeViewType->setCurrentItem(TreeViewType->topLevelItem(0));
}

bool TFrmSelectLetter::takeLetter(const QTreeWidgetItem* item)
{
    if (!item || !item->parent() || !item->parent()->parent())
        return false;
    const int id = letterIdOf(item->text(0));
    TblMasterLetters.setIndexName(QStringLiteral("LETTERID"));
    const bool found = id >= 0 && TblMasterLetters.findKey({id});
    if (found) {
        m_letterName = TblMasterLetters["LETTERNAME"].asString();
        m_catIdent = TblMasterLetters["CATIDENT"].asString();
        m_subIdent = TblMasterLetters["SUBIDENT"].asString();
        m_letterRtf = TblMasterLetters["LETTER"].asString();
        m_letterId = id;
    }
    TblMasterLetters.setIndexName(QStringLiteral("CATSUBLET"));
    return found;
}

void TFrmSelectLetter::BtnOKClick()
{
    if (!takeLetter(TreeViewType->currentItem())) {
        warn(QStringLiteral("Please select a letter to continue."));
        return;
    }
    accept();
}

void TFrmSelectLetter::showEvent(QShowEvent* event)
{
    TQVRDialog::showEvent(event);
    if (m_shown)
        return;
    m_shown = true;
    if (!m_ready) {
        showMinimized();
        QTimer::singleShot(0, this, [this] { reject(); });
        return;
    }
    if (QScreen* screen = this->screen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

} // namespace qvr
