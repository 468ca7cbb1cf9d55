#include "letters/ui/select_letter.h"

#include "core/data_module.h"
#include "core/process_state.h"
#include "core/storage/table.h"
#include "core/storage/table_files.h"
#include "letters/master_library.h"
#include "support/data_folder.h"
#include "support/scripted_messages.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <memory>

using namespace qvr;
using qvr::test::ScriptedMessages;

namespace {

class SelectLetter : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetProcessState();
        m_dm = std::make_unique<TDM1>();
        m_dm->AdsConnection1 = Connection(m_data.path(), QStringLiteral(QVR_PROGRAM_DIR));
    }
    void TearDown() override
    {
        m_dm.reset();
        ResetProcessState();
    }
    static QTreeWidgetItem* child(QTreeWidgetItem* parent, const QString& text)
    {
        for (int i = 0; i < parent->childCount(); ++i) {
            if (parent->child(i)->text(0) == text)
                return parent->child(i);
        }
        return nullptr;
    }
    static QTreeWidgetItem* top(QTreeWidget* tree, const QString& text)
    {
        const auto found = tree->findItems(text, Qt::MatchExactly);
        return found.isEmpty() ? nullptr : found.front();
    }

    test::TestDataFolder m_data;
    std::unique_ptr<TDM1> m_dm;
};

TEST_F(SelectLetter, OnlyALetterNodeEndsTheDialogAndNamesItsMasterLetter)
{
    // An office subcategory without letters is a node of its own, with nothing under it.
    {
        Table subs(&m_data.connection());
        ASSERT_TRUE(OpenSubCategories(subs));
        Table cats(&m_data.connection());
        cats.setIndexName(u"CATDESC"_qs);
        ASSERT_TRUE(OpenCategories(cats));
        ASSERT_TRUE(cats.first());
        QString message;
        ASSERT_TRUE(AddOfficeSubcategory(subs, cats["CATIDENT"].asString(), u"EMPTYSUB"_qs, u"Nothing Filed Here"_qs,
                                         &message));
    }
    TFrmSelectLetter dialog;
    ASSERT_TRUE(dialog.isReady());
    EXPECT_EQ(dialog.windowTitle(), u"New Letter"_qs);
    EXPECT_EQ(dialog.payer(), 1);
    QTreeWidget* tree = dialog.TreeViewType;
    ASSERT_GT(tree->topLevelItemCount(), 1);
    // Categories in name order; the first node is the one selected.
    for (int i = 1; i < tree->topLevelItemCount(); ++i)
        EXPECT_LE(tree->topLevelItem(i - 1)->text(0).compare(tree->topLevelItem(i)->text(0), Qt::CaseInsensitive), 0);
    EXPECT_EQ(tree->currentItem(), tree->topLevelItem(0));
    QTreeWidgetItem* empty = child(tree->topLevelItem(0), u"Nothing Filed Here"_qs);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->childCount(), 0);

    QTreeWidgetItem* category = top(tree, u"Reconsideration and Further Appeal"_qs);
    ASSERT_NE(category, nullptr);
    QTreeWidgetItem* subcategory = child(category, u"Second-Level Appeal"_qs);
    ASSERT_NE(subcategory, nullptr);
    ASSERT_GT(subcategory->childCount(), 0);
    QTreeWidgetItem* letter = subcategory->child(0);
    ASSERT_TRUE(letter->text(0).contains(u" (ID:"_qs)) << letter->text(0).toStdString();

    ScriptedMessages messages;
    for (QTreeWidgetItem* refused : {tree->topLevelItem(0), empty, subcategory}) {
        tree->setCurrentItem(refused);
        messages.expect(MsgKind::Warning, u"Please select a letter to continue."_qs);
        dialog.BtnOKClick();
        messages.verify();
        EXPECT_EQ(dialog.result(), QDialog::Rejected) << refused->text(0).toStdString();
        EXPECT_TRUE(dialog.letterName().isEmpty());
    }

    dialog.EdLetterDesc->setText(u"Second try"_qs);
    dialog.CkBxBlank->setChecked(true);
    dialog.RdSecondary->setChecked(true);
    tree->setCurrentItem(letter);
    dialog.BtnOKClick();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    const QString shown = letter->text(0);
    EXPECT_EQ(shown, dialog.letterName() + u" (ID:"_qs + QString::number(dialog.letterId()) + u')');
    EXPECT_EQ(dialog.catIdent().isEmpty(), false);
    EXPECT_EQ(dialog.subIdent().isEmpty(), false);
    EXPECT_TRUE(dialog.letterRtf().startsWith(u"{\\rtf"_qs));
    EXPECT_EQ(dialog.description(), u"Second try"_qs);
    EXPECT_TRUE(dialog.blankLetter());
    EXPECT_EQ(dialog.payer(), 2);
    EXPECT_EQ(dialog.EdLetterDesc->maxLength(), 50);
}

TEST_F(SelectLetter, DoubleClickAcceptsALetterOnlyAndClosingDownCancels)
{
    TFrmSelectLetter dialog;
    QTreeWidget* tree = dialog.TreeViewType;
    QTreeWidgetItem* category = tree->topLevelItem(0);
    ASSERT_NE(category, nullptr);
    QTreeWidgetItem* subcategory = category->child(0);
    ASSERT_NE(subcategory, nullptr);
    ASSERT_GT(subcategory->childCount(), 0);
    ScriptedMessages messages; // a double-click on a category or subcategory says nothing
    Q_EMIT tree->itemDoubleClicked(subcategory, 0);
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    Q_EMIT tree->itemDoubleClicked(subcategory->child(0), 0);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_FALSE(dialog.letterName().isEmpty());

    TFrmSelectLetter second;
    second.TreeViewType->setCurrentItem(second.TreeViewType->topLevelItem(0)->child(0)->child(0));
    ClosingDown = true;
    second.BtnOKClick();
    EXPECT_EQ(second.result(), QDialog::Rejected);
}

TEST_F(SelectLetter, ALibraryThatCannotBeOpenedIsNotReady)
{
    m_dm.reset();
    ScriptedMessages messages;
    TFrmSelectLetter dialog;
    EXPECT_FALSE(dialog.isReady());
    EXPECT_EQ(dialog.exec(), QDialog::Rejected);
}

} // namespace
