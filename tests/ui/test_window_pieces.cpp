// The small pieces the windows share: upper-case typing, grid layouts kept in the user's
// settings, closing a window through its MDI frame.
#include "core/settings/ini_file.h"
#include "ui/grid_layout.h"
#include "ui/line_edits.h"
#include "ui/mdi_child.h"

#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace qvr;

TEST(UpperCaseAsTyped, TypingInTheMiddleKeepsTheCaretThere)
{
    QLineEdit edit;
    UpperCaseAsTyped(&edit);
    edit.show();
    QTest::keyClicks(&edit, QStringLiteral("ab1"));
    EXPECT_EQ(edit.text(), QStringLiteral("AB1"));
    EXPECT_EQ(edit.cursorPosition(), 3);
    // With the caret after A, typing x gives AXB1 and caret 2. Setting a line edit's text puts the
    // caret at the end, 4 here, so UpperCaseAsTyped() must not leave it there.
    edit.setCursorPosition(1);
    QTest::keyClicks(&edit, QStringLiteral("x"));
    EXPECT_EQ(edit.text(), QStringLiteral("AXB1"));
    EXPECT_EQ(edit.cursorPosition(), 2) << "the caret stays after the letter typed, not at the end";
    QTest::keyClick(&edit, Qt::Key_Z, Qt::ShiftModifier);
    EXPECT_EQ(edit.text(), QStringLiteral("AXZB1"));
    EXPECT_EQ(edit.cursorPosition(), 3);
}

TEST(GridLayout, OrderAndWidthsComeBackAndDamagedEntriesAreSkipped)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("001.cfg"));
    const QStringList fields{QStringLiteral("ACTNUMBER"), QStringLiteral("PATNAME"), QStringLiteral("FUDATE"),
                             QStringLiteral("USER")};
    QStandardItemModel model(1, int(fields.size()));
    // Each call gives a new view with default order and widths, so only the settings file can
    // carry a layout from one to the next.
    const auto grid = [&model] {
        auto view = std::make_unique<QTableView>();
        view->setModel(&model);
        return view;
    };
    {
        auto first = grid();
        QHeaderView* header = first->horizontalHeader();
        // moveSection() takes positions on screen, resizeSection() the model's column numbers. The
        // order becomes 2, 0, 1, 3.
        header->moveSection(header->visualIndex(2), 0); // FUDATE first
        header->resizeSection(1, 321);
        header->resizeSection(2, 77);
        IniFile ini(file);
        SaveGridLayout(header, fields, ini, QStringLiteral("GridPatients"));
    }
    {
        auto again = grid();
        QHeaderView* header = again->horizontalHeader();
        RestoreGridLayout(header, fields, IniFile(file), QStringLiteral("GridPatients"));
        EXPECT_EQ(header->logicalIndex(0), 2);
        EXPECT_EQ(header->logicalIndex(1), 0);
        EXPECT_EQ(header->sectionSize(1), 321);
        EXPECT_EQ(header->sectionSize(2), 77);
    }

    // Written by hand or damaged: unknown fields, a field named twice, widths no screen
    // would show. The known fields still take their order; a column not named stays after.
    {
        QFile text(file);
        ASSERT_TRUE(text.open(QIODevice::Append | QIODevice::Text));
        // USER is matched despite its case and spaces and comes first, but its width 2 is refused,
        // as is the later 400. PATNAME follows with 150, FUDATE takes third place although "wide"
        // is no number, and ACTNUMBER, not named, goes last.
        text.write("[GridLetters]\ngone=90\n user =2\nPATNAME=150\nUSER=400\nFUDATE=wide\n");
    }
    auto odd = grid();
    QHeaderView* header = odd->horizontalHeader();
    // Taken before the restore, since column 3 must still have this width afterwards.
    const int defaultWidth = header->sectionSize(3);
    RestoreGridLayout(header, fields, IniFile(file), QStringLiteral("GridLetters"));
    EXPECT_EQ(header->logicalIndex(0), 3);
    EXPECT_EQ(header->logicalIndex(1), 1);
    EXPECT_EQ(header->logicalIndex(2), 2);
    EXPECT_EQ(header->logicalIndex(3), 0);
    EXPECT_EQ(header->sectionSize(3), defaultWidth) << "the first place counts, and 2 is no width";
    EXPECT_EQ(header->sectionSize(1), 150);
}

TEST(CloseMdiChild, TheFrameGoesWithTheWindow)
{
    QMdiArea area;
    auto* window = new QWidget;
    window->setAttribute(Qt::WA_DeleteOnClose);
    // The QPointer turns null when the frame is destroyed, so the check below can ask about it
    // without touching freed memory.
    QPointer<QMdiSubWindow> sub = area.addSubWindow(window);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    area.show();
    sub->show();
    CloseMdiChild(window);
    // WA_DeleteOnClose deletes through deleteLater(), and no event loop runs here, so the deferred
    // deletes are carried out by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(sub.isNull());
    EXPECT_TRUE(area.subWindowList().isEmpty());

    // A window outside an MDI area has no frame, so the same call has to close the window itself.
    QPointer<QWidget> alone = new QWidget;
    alone->setAttribute(Qt::WA_DeleteOnClose);
    alone->show();
    CloseMdiChild(alone);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(alone.isNull());
}
