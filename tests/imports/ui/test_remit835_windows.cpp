// The 835 import log and the reason-code window over a fresh data folder: the log lists an
// imported file and shows its log lines whole; a denial type chosen for a reason code is
// stored at once.
#include "imports/ui/import_log.h"
#include "imports/ui/maintain_cas02.h"

#include "admin/session_user.h"
#include "core/helpers/date_helpers.h"
#include "core/process_state.h"
#include "core/storage/table_files.h"
#include "imports/x12_835_generator.h"
#include "imports/x12_835_import.h"
#include "richtext/ui/text_detail.h"
#include "support/data_folder.h"
#include "support/scripted_messages.h"
#include "support/window_test_util.h"

#include <QComboBox>
#include <QFile>
#include <QPlainTextEdit>
#include <QTableView>
#include <gtest/gtest.h>

using namespace qvr;
using namespace qvr::test;

namespace {

// Each test gets its own data folder and a clock fixed at 9:00 on 12 March 2026, which is why the
// log can be checked for the literal date 3/12/2026.
struct Remit835WindowsTest : ::testing::Test {
    TestDataFolder data;
    ScriptedMessages messages;
    FixedClock clock{QDateTime(QDate(2026, 3, 12), QTime(9, 0))};
    // Takes the clock above, so it must be declared after it: members are built in order and
    // destroyed in reverse, and the clock outlives its user.
    ScopedClock pinned{clock};

    void SetUp() override
    {
        // The reset comes first, so the user number set below holds whatever the reset clears.
        ResetProcessState();
        SessionUser = TSessionUser();
        SessionUser.UserNo = QStringLiteral("001");
    }
    void TearDown() override { ResetProcessState(); }

    // Collects the display text of one row, in column order, so that a test can compare cells as a
    // list.
    QStringList rowTexts(const QAbstractItemModel* m, int row) const
    {
        QStringList cells;
        for (int c = 0; c < m->columnCount(); ++c)
            cells << m->index(row, c).data().toString();
        return cells;
    }
};

TEST_F(Remit835WindowsTest, LogListsTheImportAndShowsItsLines)
{
    Remit835SampleShape shape;
    shape.claims = 4;
    // The log is later expected to show only march.835, not this full path.
    const QString path = data.file(QStringLiteral("march.835"));
    {
        // The inner block closes the file when it ends, so the sample is flushed to disk before
        // ReadRemit835 opens it by path.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(WriteRemit835Sample(&f, shape), 4);
    }
    const Remit835File file = ReadRemit835(path);
    const Remit835ImportResult result =
        ImportRemit835(data.connection(), file, DefaultRemit835Ticks(file), 1, QStringLiteral("001"), path);
    ASSERT_TRUE(result.error.isEmpty()) << result.error.toStdString();
    // The expected text is read straight from the table, not through the window under test. The
    // query needs no WHERE because the single import leaves one row.
    const QString memo =
        sqlValue(data.file(QStringLiteral("TransImport.adt")), QStringLiteral("SELECT DETAILMEMO FROM TransImport"))
            .toString();
    // With several line breaks in the memo, the one-line cell and the multi-line viewer must show
    // different text.
    ASSERT_TRUE(memo.count(u'\n') >= 3) << memo.toStdString();

    TFrm835Log log(data.connection());
    ASSERT_TRUE(log.isReady());
    log.show();
    EXPECT_EQ(log.windowTitle(), QStringLiteral("835 Import Transaction Log"));
    const QAbstractItemModel* m = log.GridLog->model();
    QStringList headers;
    for (int c = 0; c < m->columnCount(); ++c)
        headers << m->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
    EXPECT_EQ(headers,
              (QStringList{"File Name", "Date Imported", "835 Date", "Payer Name", "Log Data", "Imported By"}));
    ASSERT_EQ(m->rowCount(), 1);
    const QStringList row = rowTexts(m, 0);
    EXPECT_EQ(row.mid(0, 4), (QStringList{"march.835", "3/12/2026", "3/10/2026", "MERIDALE HEALTH PLAN 2"}));
    // The cut comes before the whitespace is collapsed, so a CR LF pair uses two of the 300
    // characters but shows as one space.
    EXPECT_EQ(row[4], memo.left(300).simplified()) << "the log's start, on one line";
    EXPECT_EQ(row[5], QStringLiteral("001"));

    // A double-click shows the whole log, line by line.
    QString shown, caption;
    // Registered before the double-click, because a modal dialog holds up its caller until it
    // closes. The handler fills the captured strings and then closes the viewer so the test can go
    // on.
    onModal(QStringLiteral("FrmRTFDetail"), [&](QWidget* dialog) {
        auto* viewer = static_cast<TFrmRTFDetail*>(dialog);
        caption = viewer->windowTitle();
        shown = viewer->view()->toPlainText();
        viewer->close();
    });
    log.GridLog->setCurrentIndex(m->index(0, 0));
    doubleClickCurrentCell(log.GridLog);
    EXPECT_EQ(caption, QStringLiteral("Log Detail"));
    // toPlainText separates lines with a bare LF, so the stored CR LF pairs are converted first.
    // The replacement works on a copy, as replace changes its own string.
    EXPECT_EQ(shown, QString(memo).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
}

TEST_F(Remit835WindowsTest, ChosenDenialTypeIsStoredAtOnce)
{
    TFrmMaintainCAS02 window(data.connection());
    ASSERT_TRUE(window.isReady());
    window.show();
    ReasonCodesModel* m = window.model();
    QStringList headers;
    for (int c = 0; c < m->columnCount(); ++c)
        headers << m->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
    EXPECT_EQ(headers, (QStringList{"Ansi\nCode", "ANSI\nCARC Description", "Quorvane\nDenial Type"}));
    // In code order, as the code list's index has it.
    const QString firstCode = sqlValue(data.file(QStringLiteral("AnsiCAS02.adt")),
                                       QStringLiteral("SELECT Code FROM AnsiCAS02 ORDER BY Code LIMIT 1"))
                                  .toString();
    EXPECT_EQ(m->index(0, ReasonCodesModel::Code).data().toString(), firstCode);
    int row = -1;
    // The model hands out rows in batches and rowCount covers only those fetched, so all are
    // loaded before the search for code 45.
    while (m->canFetchMore({}))
        m->fetchMore({});
    for (int r = 0; r < m->rowCount() && row < 0; ++r)
        if (m->index(r, ReasonCodesModel::Code).data().toString() == QStringLiteral("45"))
            row = r;
    ASSERT_GE(row, 0);
    // A plain QModelIndex is not kept up to date by the model; the later reads through it rely on
    // the row staying in place after each edit.
    const QModelIndex cell = m->index(row, ReasonCodesModel::DenialType);

    // The drop-down offers no denial type and then the denial types by number.
    window.GridCAS02->setCurrentIndex(cell); // the grid opens the drop-down of the current cell
    auto* box = window.GridCAS02->findChild<QComboBox*>(QStringLiteral("CbDenialType"));
    ASSERT_TRUE(box);
    EXPECT_EQ(box->itemText(0), QString());
    // Entry 0 is blank, so an entry's position equals its denial type number: choosing entry 2
    // must store 2.
    EXPECT_EQ(box->itemText(2), QStringLiteral("Medical Necessity"));
    box->setCurrentIndex(2);
    // setCurrentIndex does not emit activated, which Qt reserves for a choice by the user, so the
    // test emits it itself.
    Q_EMIT box->activated(2);
    QTest::qWait(20);

    // Queries the table anew on each call, so it proves the write reached storage and not just the
    // model. A null would also read as 0 through toInt.
    const auto stored = [&] {
        return sqlValue(data.file(QStringLiteral("AnsiCAS02.adt")),
                        QStringLiteral("SELECT DenialType FROM AnsiCAS02 WHERE Code = '45'"))
            .toInt();
    };
    EXPECT_EQ(stored(), 2);
    EXPECT_EQ(cell.data().toString(), QStringLiteral("Medical Necessity"));
    // And back to none.
    ASSERT_TRUE(m->setData(cell, 0, Qt::EditRole));
    EXPECT_EQ(stored(), 0);
    EXPECT_EQ(cell.data().toString(), QString());
}

} // namespace
