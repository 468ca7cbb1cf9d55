// The reference lists: the payer-ID rules, the batched grid model, and the Payers, Payer
// Groups and Denial Types windows driven as a user would.
#include "support/window_test_util.h"

#include "admin/reference_model.h"
#include "admin/reference_rules.h"
#include "admin/ui/carriers.h"
#include "admin/ui/numbered_list.h"

#include "core/storage/table_files.h"
#include "support/data_folder.h"
#include "support/scripted_messages.h"

#include <QAbstractItemModelTester>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace qvr;
using namespace qvr::test;

namespace {

// Queries the payer file directly, so the tests compare against what is stored and not against
// what a cursor or grid currently shows.
QVariant carriersSql(TestDataFolder& data, const QString& sql)
{
    return sqlValue(data.file(QStringLiteral("Carriers.adt")), sql);
}

// Payers P001.. with names "Payer 001".., written outside the storage layer.
void seedPayers(TestDataFolder& data, int count)
{
    // Opening the table once puts the payer file in place for the SQL below, and it is closed
    // again before the rows are written behind the cursor's back.
    Table payers(&data.connection());
    ASSERT_TRUE(OpenCarriers(payers));
    payers.close();
    // The recursive query counts from 1 to count; its first row is unconditional, so count should
    // be at least 1. Three-digit padding makes text order equal number order up to 999. The arg
    // call replaces %1 and leaves printf's %03d alone.
    ASSERT_TRUE(sqlExec(data.file(QStringLiteral("Carriers.adt")),
                        QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                                       "INSERT INTO Carriers (CARRIER, NAME, GROUPID) "
                                       "SELECT printf('P%03d', i), printf('Payer %03d', i), 1 FROM n")
                            .arg(count)));
}

// The chain stops at the first step that fails and returns false. GROUPID is not set here, so it
// keeps whatever a new row starts with.
bool addPayer(Table& payers, const QString& id, const QString& name)
{
    return payers.append() && payers["CARRIER"].setValue(id) && payers["NAME"].setValue(name) && payers.post();
}

// Returns null when the window has no such button, which the numbered-list test uses to check that
// New and Delete are absent.
QPushButton* button(QWidget* w, const char* name)
{
    return w->findChild<QPushButton*>(QString::fromLatin1(name));
}

// Replaces the whole text and presses OK. A question raised by the click is answered from the
// script before this returns, so the function can be called repeatedly while the dialog stays
// open.
void typeNewPayerId(QWidget* dialog, const QString& id)
{
    dialog->findChild<QLineEdit*>(QStringLiteral("EdPayerId"))->setText(id);
    button(dialog, "BtnOK")->click();
}

} // namespace

// CheckNewPayerId searches by ID on the caller's own table, which here is ordered by name. It has
// to switch order and move the cursor for that, and this test requires both to be put back.
TEST(ReferenceRules, NewPayerIdCheckRestoresOrderAndRow)
{
    TestDataFolder data;
    Table payers(&data.connection());
    payers.setIndexName(QStringLiteral("NAME"));
    ASSERT_TRUE(OpenCarriers(payers));
    // The names run opposite to the IDs: ACME comes first by ID, but BETA, as "Alpha Care", comes
    // first by name. A row or an order that was not restored therefore shows up.
    ASSERT_TRUE(addPayer(payers, QStringLiteral("ACME"), QStringLiteral("Zeta Health")));
    ASSERT_TRUE(addPayer(payers, QStringLiteral("BETA"), QStringLiteral("Alpha Care")));
    ASSERT_TRUE(payers.first());
    const qint64 here = payers.rowId();

    // Spaces around the ID are ignored, and the whole ID has to match: "ACM" is free although ACME
    // exists. "Alpha Care" would be found if the search ran in name order by mistake.
    const struct {
        QString id;
        NewPayerCheck expected;
    } cases[] = {
        {QString(), NewPayerCheck::Blank},
        {QStringLiteral("   "), NewPayerCheck::Blank},
        {QStringLiteral("ACME"), NewPayerCheck::Exists},
        {QStringLiteral("  ACME "), NewPayerCheck::Exists},
        {QStringLiteral("Alpha Care"), NewPayerCheck::Ok}, // a name, not an ID
        {QStringLiteral("ACM"), NewPayerCheck::Ok},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CheckNewPayerId(payers, c.id), c.expected) << c.id.toStdString();
        // Order and row are checked after each case, found or not, since a failed search can move
        // a cursor as well.
        EXPECT_EQ(payers.indexName(), QStringLiteral("NAME"));
        EXPECT_EQ(payers.rowId(), here) << c.id.toStdString();
    }
}

TEST(ReferenceRules, TypedPayerGetsAFreeIdWithinTheWidth)
{
    TestDataFolder data;
    Table payers(&data.connection());
    payers.setIndexName(QStringLiteral("NAME"));
    ASSERT_TRUE(OpenCarriers(payers));
    // The ID column holds 80 characters, so this ID leaves no room for a number to be added. The
    // row with 79 X and a "1" takes the first shortened candidate too.
    const QString longId(80, u'X');
    for (const QString& id :
         {QStringLiteral("ACME"), QStringLiteral("ACME1"), QStringLiteral("BETA"), longId, QString(79, u'X') + u'1'})
        ASSERT_TRUE(addPayer(payers, id, id));

    // A taken ID gets the lowest free number: ACME and ACME1 exist, so ACME2 results. The
    // 82-character text is cut to 80 and is taken; giving up one X for a digit yields 79 X and
    // "1", also taken, then "2". Blank text yields no ID at all.
    const struct {
        QString typed;
        QString expected;
    } cases[] = {
        {QStringLiteral("Gamma Mutual"), QStringLiteral("Gamma Mutual")},
        {QStringLiteral(" BETA "), QStringLiteral("BETA1")},
        {QStringLiteral("ACME"), QStringLiteral("ACME2")},
        {longId + QStringLiteral("YZ"), QString(79, u'X') + u'2'},
        {QStringLiteral("  "), QString()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(UniquePayerId(payers, c.typed), c.expected) << c.typed.toStdString();

    // Begun, posted, and found by its ID; the typed text is the name.
    ASSERT_TRUE(BeginTypedPayer(payers, QStringLiteral("ACME")));
    // BeginTypedPayer leaves the new row open for the caller to post, which allows further fields
    // to be filled in first.
    ASSERT_TRUE(payers.post());
    EXPECT_EQ(carriersSql(data, QStringLiteral("SELECT NAME || '/' || GROUPID FROM Carriers WHERE CARRIER='ACME2'"))
                  .toString(),
              QStringLiteral("ACME/1"));
    // Blank text is turned down before a row is begun. The table is still in Browse state, so the
    // caller has nothing to cancel.
    EXPECT_FALSE(BeginTypedPayer(payers, QStringLiteral(" ")));
    EXPECT_EQ(payers.state(), Table::State::Browse);
}

TEST(ReferenceModel, ReadsInBatchesAndFindsAnyRow)
{
    TestDataFolder data;
    // 450 rows are more than the model reads in its first go, which the rowCount check after
    // reload depends on.
    seedPayers(data, 450);
    Table payers(&data.connection());
    payers.setIndexName(QStringLiteral("NAME"));
    ASSERT_TRUE(OpenCarriers(payers));
    // Each pair is a column caption and the field behind it. Column 0 is therefore the name and
    // column 1 the ID in the checks below.
    ReferenceListModel model({{QStringLiteral("Payer Name"), QStringLiteral("NAME")},
                              {QStringLiteral("Payer ID"), QStringLiteral("CARRIER")}});
    // The cursor is parked on a row in the middle before the reload. Reading a batch has to walk
    // the table, and the position must be the same afterwards.
    ASSERT_TRUE(payers.findKey({QStringLiteral("Payer 007")}));
    const qint64 here = payers.rowId();
    model.reload(payers);
    EXPECT_LT(model.rowCount(), 450) << "not read whole";
    EXPECT_EQ(payers.rowId(), here) << "the table's row is kept";
    // Attached after the reset: the tester itself fetches while a reset is in flight.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);

    // The names are numbered from 1 and model rows from 0, so Payer 449 belongs in row 448. rowOf
    // has to read on as far as needed when the row is not loaded yet.
    ASSERT_TRUE(payers.findKey({QStringLiteral("Payer 449")}));
    const int row = model.rowOf(payers.rowId());
    EXPECT_EQ(row, 448);
    EXPECT_EQ(model.index(row, 1).data().toString(), QStringLiteral("P449"));
    // This is the loop a view performs while scrolling. It ends when the model reports nothing
    // more to fetch.
    while (model.canFetchMore({}))
        model.fetchMore({});
    ASSERT_EQ(model.rowCount(), 450);
    // Strictly rising names rule out a row repeated or misplaced where two batches meet; with the
    // count of 450 this means that none was skipped.
    for (int i = 1; i < model.rowCount(); ++i)
        ASSERT_LT(model.index(i - 1, 0).data().toString(), model.index(i, 0).data().toString()) << i;
    // An unknown row id gives -1 and not some nearby row, even with everything loaded.
    EXPECT_EQ(model.rowOf(-5), -1);
}

TEST(PayersWindow, NewPayerQuestionsAndDefaults)
{
    TestDataFolder data;
    TFrmCarriers window(data.connection());
    window.show();
    EXPECT_FALSE(button(&window, "BtnDelete")->isEnabled()) << "no payers yet";
    EXPECT_FALSE(button(&window, "BtnProperties")->isEnabled());

    // A first payer, OK in Properties without changes: name = ID, group 1.
    ScriptedMessages messages;
    messages.expect(MsgKind::Information, QStringLiteral("The Payer cannot be blank."));
    // The blank ID brings up the message and leaves the dialog open for the second attempt. The
    // Properties handler may be registered after that OK, because Properties opens once this
    // dialog has finished, and not inside the click.
    onModal(QStringLiteral("FrmNewCarrier"), [](QWidget* d) {
        typeNewPayerId(d, QStringLiteral("   "));
        typeNewPayerId(d, QStringLiteral(" ACME "));
        onModal(QStringLiteral("FrmCarrierProps"), [](QWidget* props) {
            EXPECT_EQ(props->windowTitle(), QStringLiteral("Payer Properties"));
            EXPECT_TRUE(props->findChild<QLineEdit*>(QStringLiteral("EdPayerId"))->isReadOnly());
            EXPECT_EQ(props->findChild<QComboBox*>(QStringLiteral("CmBxPayerGroup"))->currentData().toInt(), 1);
            button(props, "BtnOK")->click();
        });
    });
    // The call returns after both dialogs have closed, so the file can be checked right away.
    window.BtnNewClick();
    messages.verify();
    // The name was left alone in Properties, so it equals the ID, and the ID was stored without
    // the spaces typed around it.
    EXPECT_EQ(carriersSql(data, QStringLiteral("SELECT NAME || '/' || GROUPID FROM Carriers WHERE CARRIER='ACME'"))
                  .toString(),
              QStringLiteral("ACME/1"));
    EXPECT_TRUE(button(&window, "BtnDelete")->isEnabled());

    // The same ID again: No and Cancel keep the dialog, Yes goes on; Properties cancelled
    // leaves no row, and OK the second payer with that ID.
    const QString question = QStringLiteral("A Payer with the ID ACME already exists.");
    // The cancelled round comes first, so one ACME must remain; the confirmed round then makes it
    // two. In the reverse order the counts would not separate the outcomes.
    for (bool ok : {false, true}) {
        // Three answers for the three attempts in the loop below. No and Cancel bring the user
        // back to the ID box, and the third answer lets the duplicate through.
        messages.expect(MsgKind::Confirmation, question, MsgAnswer::No);
        messages.expect(MsgKind::Confirmation, question, MsgAnswer::Cancel);
        messages.expect(MsgKind::Confirmation, question, MsgAnswer::Yes);
        onModal(QStringLiteral("FrmNewCarrier"), [ok](QWidget* d) {
            for (int i = 0; i < 3; ++i)
                typeNewPayerId(d, QStringLiteral("ACME"));
            onModal(QStringLiteral("FrmCarrierProps"), [ok](QWidget* props) {
                props->findChild<QLineEdit*>(QStringLiteral("EdPayerName"))->setText(QStringLiteral("Acme West"));
                auto* group = props->findChild<QComboBox*>(QStringLiteral("CmBxPayerGroup"));
                // The group is chosen by the number stored with the entry, 4, and not by its place
                // in the list.
                group->setCurrentIndex(group->findData(4));
                props->findChild<QPlainTextEdit*>(QStringLiteral("MemoAddress"))
                    ->setPlainText(QStringLiteral("1 Main St\nSpringfield, IL 62701"));
                button(props, ok ? "BtnOK" : "BtnCancel")->click();
            });
        });
        window.BtnNewClick();
        messages.verify();
        EXPECT_EQ(carriersSql(data, QStringLiteral("SELECT COUNT(*) FROM Carriers WHERE CARRIER='ACME'")).toInt(),
                  ok ? 2 : 1);
    }
    // The address must come back with its line break intact, and the group as the number picked,
    // not the position.
    EXPECT_EQ(carriersSql(data, QStringLiteral("SELECT GROUPID || '/' || ADDRESS FROM Carriers WHERE NAME='Acme West'"))
                  .toString(),
              QStringLiteral("4/1 Main St\nSpringfield, IL 62701"));
    // Look-ups by ID find the first payer in ID order.
    Table byId(&data.connection());
    byId.setIndexName(QStringLiteral("CARRIER"));
    ASSERT_TRUE(OpenCarriers(byId));
    // Two payers now share the ID ACME. The search must land on the one named "ACME" and not on
    // "Acme West", so existing look-ups keep finding the original payer.
    ASSERT_TRUE(byId.findKey({QStringLiteral("ACME")}));
    EXPECT_EQ(byId["NAME"].asString(), QStringLiteral("ACME"));
}

TEST(PayersWindow, FindPropertiesAndDelete)
{
    TestDataFolder data;
    seedPayers(data, 300);
    TFrmCarriers window(data.connection());
    window.show();
    auto* grid = window.findChild<QTableView*>(QStringLiteral("GridCarriers"));
    // Column 5 of this grid holds the payer ID. The lambda reads the current row at the time of
    // the call, so it follows each search.
    const auto currentId = [&] { return grid->currentIndex().siblingAtColumn(5).data().toString(); };

    // Nearest name at or after the text, in any letter case, also past the first batch.
    const struct {
        // "Payer 0105" sorts after "Payer 010" and before "Payer 011", so the search lands on
        // P011. "payer 2" skips everything up to Payer 199 and stops at Payer 200.
        QString find;
        QString id;
    } finds[] = {{QStringLiteral("payer 2"), QStringLiteral("P200")},
                 {QStringLiteral("Payer 0105"), QStringLiteral("P011")},
                 {QStringLiteral("Payer 29"), QStringLiteral("P290")}};
    auto* find = window.findChild<QLineEdit*>(QStringLiteral("EdFind"));
    for (const auto& f : finds) {
        // The search follows the text as it changes; no Enter is sent. The last search leaves P290
        // current, and the rest of this test works on that row.
        find->setText(f.find);
        EXPECT_EQ(currentId(), f.id) << f.find.toStdString();
    }

    // Enter opens Properties on the current row; Cancel changes nothing.
    onModal(QStringLiteral("FrmCarrierProps"), [](QWidget* props) {
        EXPECT_EQ(props->findChild<QLineEdit*>(QStringLiteral("EdPayerId"))->text(), QStringLiteral("P290"));
        props->findChild<QLineEdit*>(QStringLiteral("EdPhone"))->setText(QStringLiteral("555-0100"));
        button(props, "BtnCancel")->click();
    });
    // Return starts the modal dialog, so this call comes back after the handler has cancelled it.
    QTest::keyClick(grid, Qt::Key_Return);
    EXPECT_EQ(carriersSql(data, QStringLiteral("SELECT PHONE FROM Carriers WHERE CARRIER='P290'")).toString(),
              QString());
    EXPECT_EQ(window.table().state(), Table::State::Browse);

    // A double-click opens Properties once; OK stores the change.
    {
        // Counting matters because one double-click could reach the window by more than one route
        // and open the dialog a second time.
        ModalCounter props(QStringLiteral("FrmCarrierProps"), [](QWidget* dialog) {
            dialog->findChild<QLineEdit*>(QStringLiteral("EdPhone"))->setText(QStringLiteral("555-0100"));
            button(dialog, "BtnOK")->click();
        });
        doubleClickCurrentCell(grid);
        EXPECT_EQ(props.count(), 1);
    }
    EXPECT_EQ(carriersSql(data, QStringLiteral("SELECT PHONE FROM Carriers WHERE CARRIER='P290'")).toString(),
              QStringLiteral("555-0100"));

    ScriptedMessages messages;
    // The question names the payer by its name, not its ID. The answers are used in order: the
    // first click is declined and must leave 300 rows, the second deletes.
    messages.expect(MsgKind::Confirmation, QStringLiteral("Do you want to delete Payer 290?"), MsgAnswer::No);
    messages.expect(MsgKind::Confirmation, QStringLiteral("Do you want to delete Payer 290?"), MsgAnswer::Yes);
    window.BtnDeleteClick();
    EXPECT_EQ(carriersSql(data, QStringLiteral("SELECT COUNT(*) FROM Carriers")).toInt(), 300);
    window.BtnDeleteClick();
    messages.verify();
    EXPECT_EQ(carriersSql(data, QStringLiteral("SELECT COUNT(*) FROM Carriers WHERE CARRIER='P290'")).toInt(), 0);
    // Together with the check on P290 this shows that exactly that one row is gone.
    EXPECT_EQ(carriersSql(data, QStringLiteral("SELECT COUNT(*) FROM Carriers")).toInt(), 299);
}

TEST(NumberedListWindows, RenameOnOkOnly)
{
    // Both windows are expected to behave alike and differ only in form names, captions, file and
    // fields, so a further numbered list would need just another entry here.
    const struct {
        std::function<TReferenceListWindow*(Connection&)> make;
        QString form, caption, file, table, noField, descField, dialogCaption, dialogLabel, grid;
    } lists[] = {
        {[](Connection& c) { return new TFrmPayorGroups(c); }, QStringLiteral("FrmPayorGroups"),
         QStringLiteral("Payer Groups"), QStringLiteral("PayerGroups.ADT"), QStringLiteral("PayerGroups"),
         QStringLiteral("GROUPNO"), QStringLiteral("GROUPDESC"), QStringLiteral("Payer Group Properties"),
         QStringLiteral("Payer Group Description"), QStringLiteral("GridPayorGroups")},
        {[](Connection& c) { return new TFrmDenialTypes(c); }, QStringLiteral("FrmDenialTypes"),
         QStringLiteral("Denial Types"), QStringLiteral("DenialTypes.adt"), QStringLiteral("DenialTypes"),
         QStringLiteral("DENIALNO"), QStringLiteral("DENIALDESC"), QStringLiteral("Denial Type Properties"),
         QStringLiteral("Denial Type Description"), QStringLiteral("GridDenialTypes")},
    };
    for (const auto& l : lists) {
        SCOPED_TRACE(l.form.toStdString());
        TestDataFolder data;
        std::unique_ptr<TReferenceListWindow> window(l.make(data.connection()));
        // The unique_ptr owns the window. If it also deleted itself on close, the close() at the
        // end of the loop would lead to a second deletion.
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        window->show();
        EXPECT_EQ(window->objectName(), l.form);
        EXPECT_EQ(window->windowTitle(), l.caption);
        EXPECT_FALSE(button(window.get(), "BtnNew"));
        EXPECT_FALSE(button(window.get(), "BtnDelete"));
        const QString path = data.file(l.file);
        // The three names are filled in together, then the number goes into the remaining %4.
        // Reading the file by number keeps the check independent of the grid.
        const auto descOf = [&](int no) {
            return sqlValue(
                       path,
                       QStringLiteral("SELECT %1 FROM %2 WHERE %3=%4").arg(l.descField, l.table, l.noField).arg(no))
                .toString();
        };
        const QString before = descOf(3);
        ASSERT_FALSE(before.isEmpty());
        auto* grid = window->findChild<QTableView*>(l.grid);
        ASSERT_TRUE(grid);
        EXPECT_EQ(grid->model()->index(2, 0).data().toString(), QStringLiteral("3")) << "number order";
        grid->setCurrentIndex(grid->model()->index(2, 0));

        // Cancel runs first, so the box must still show the original text when the dialog opens
        // for the second time. With OK first, the comparison with before would fail in the second
        // round.
        for (bool ok : {false, true}) {
            // Both lists use this same dialog form, so its object name does not tell them apart;
            // caption and label do. Its OK button is spelled BtnOk, unlike BtnOK in the payer
            // dialogs.
            onModal(QStringLiteral("FrmNewDenialType"), [&](QWidget* d) {
                EXPECT_EQ(d->windowTitle(), l.dialogCaption);
                EXPECT_EQ(d->findChild<QLabel*>(QStringLiteral("LblDescription"))->text(), l.dialogLabel);
                auto* box = d->findChild<QLineEdit*>(QStringLiteral("EdDescription"));
                EXPECT_EQ(box->text(), before);
                EXPECT_EQ(box->maxLength(), 50);
                box->setText(QStringLiteral("Renamed"));
                button(d, ok ? "BtnOk" : "BtnCancel")->click();
            });
            window->BtnPropertiesClick();
            EXPECT_EQ(descOf(3), ok ? QStringLiteral("Renamed") : before);
            EXPECT_EQ(window->table().state(), Table::State::Browse);
        }
        // The grid must show the new text without the window being reopened, so the model has to
        // be refreshed after the save.
        EXPECT_EQ(grid->model()->index(2, 1).data().toString(), QStringLiteral("Renamed")) << "grid shows it";
        window->close();
    }
}

// A save that meets another workstation's change keeps the dialog and what was typed, as
// the message says; OK again saves it over the other change, and fields left alone keep
// theirs. Cancel after the message drops the edits and leaves the other change.
TEST(ReferenceListWindows, ChangedElsewhereKeepsTheEditsForTheSecondOk)
{
    const QString changed = QStringLiteral("This record was changed at another workstation while you were editing it. "
                                           "Post again to save your changes over theirs, or cancel to discard yours.");
    // For payers we edit NAME while the other workstation changes PHONE, so both changes can
    // survive. In the numbered lists both sides change the description, so the second OK has to
    // overwrite theirs.
    const struct {
        std::function<TReferenceListWindow*(Connection&)> make;
        const char* dialog;
        const char* box;
        const char* ok;
        bool (*opener)(Table&);
        const char* index;
        // The payer key is text and the other two are numbers, hence QVariant. Each names the
        // third entry, the row made current in the grid below.
        QVariant key;
        const char* theirField; // what the other workstation changes
        const char* file;
        int shownColumn; // of our field in the grid
        QString stored;  // our field, or both, as they end up on file
        QString afterOk, afterCancel;
    } lists[] = {
        {[](Connection& c) { return new TFrmCarriers(c); }, "FrmCarrierProps", "EdPayerName", "BtnOK", &OpenCarriers,
         "CARRIER", QStringLiteral("P003"), "PHONE", "Carriers.adt", 0,
         QStringLiteral("SELECT NAME || '/' || PHONE FROM Carriers WHERE CARRIER = 'P003'"),
         QStringLiteral("Mine/Theirs"), QStringLiteral("Payer 003/Theirs")},
        {[](Connection& c) { return new TFrmPayorGroups(c); }, "FrmNewDenialType", "EdDescription", "BtnOk",
         &OpenPayerGroups, "GROUPNO", 3, "GROUPDESC", "PayerGroups.ADT", 1,
         QStringLiteral("SELECT GROUPDESC FROM PayerGroups WHERE GROUPNO = 3"), QStringLiteral("Mine"),
         QStringLiteral("Theirs")},
        {[](Connection& c) { return new TFrmDenialTypes(c); }, "FrmNewDenialType", "EdDescription", "BtnOk",
         &OpenDenialTypes, "DENIALNO", 3, "DENIALDESC", "DenialTypes.adt", 1,
         QStringLiteral("SELECT DENIALDESC FROM DenialTypes WHERE DENIALNO = 3"), QStringLiteral("Mine"),
         QStringLiteral("Theirs")},
    };
    // Each list runs twice, once ending with a second OK and once with Cancel, in a fresh folder
    // so the outcomes cannot mix. The payers are seeded for the other two lists as well, where
    // they play no part.
    for (const auto& l : lists) {
        for (bool second : {true, false}) {
            SCOPED_TRACE(l.dialog + std::string(" on ") + l.index + (second ? ", OK again" : ", then Cancel"));
            TestDataFolder data;
            seedPayers(data, 3);
            std::unique_ptr<TReferenceListWindow> window(l.make(data.connection()));
            window->setAttribute(Qt::WA_DeleteOnClose, false);
            window->show();
            window->grid()->setCurrentIndex(window->grid()->model()->index(2, 0));
            ScriptedMessages messages;
            // One message is scripted for two presses of OK: the second press has to save without
            // raising the conflict again.
            messages.expect(MsgKind::Error, changed);
            bool stayed = false;
            onModal(QString::fromLatin1(l.dialog), [&](QWidget* d) {
                auto* box = d->findChild<QLineEdit*>(QString::fromLatin1(l.box));
                box->setText(QStringLiteral("Mine"));
                {
                    // Another workstation's change: a cursor of its own, reading the row afresh.
                    Table other(&data.connection());
                    other.setIndexName(QString::fromLatin1(l.index));
                    ASSERT_TRUE(l.opener(other));
                    ASSERT_TRUE(other.findKey({l.key}));
                    // This post lands after the dialog was opened and before its first OK, which
                    // is what makes that OK meet a changed record.
                    ASSERT_TRUE(other.edit() && other[l.theirField].setValue(QStringLiteral("Theirs")) && other.post());
                }
                button(d, l.ok)->click();
                // Visibility is recorded before the second button press, because after that the
                // dialog is closed in either run.
                stayed = d->isVisible();
                EXPECT_EQ(box->text(), QStringLiteral("Mine"));
                button(d, second ? l.ok : "BtnCancel")->click();
            });
            window->BtnPropertiesClick();
            messages.verify();
            EXPECT_TRUE(stayed);
            // For payers a second OK gives "Mine/Theirs" and Cancel gives "Payer 003/Theirs". The
            // other workstation's phone number survives both ways.
            EXPECT_EQ(sqlValue(data.file(QString::fromLatin1(l.file)), l.stored).toString(),
                      second ? l.afterOk : l.afterCancel);
            EXPECT_EQ(window->table().state(), Table::State::Browse);
            // Takes the part before the slash, so "Mine/Theirs" becomes "Mine". The numbered lists
            // have no slash in their result and keep the whole text.
            const QString ours = (second ? l.afterOk : l.afterCancel).section(u'/', 0, 0);
            // The grid is searched by text and not at a fixed row, since renaming a payer can move
            // it to another place in name order. After Cancel, a numbered list must show the other
            // workstation's text.
            const QAbstractItemModel* shown = window->grid()->model();
            EXPECT_FALSE(
                shown->match(shown->index(0, l.shownColumn), Qt::DisplayRole, ours, 1, Qt::MatchExactly).isEmpty())
                << "the grid shows what is on file";
        }
    }
}
