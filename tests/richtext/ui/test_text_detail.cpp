// The plain text viewer over files larger than its first slice: the window has text to
// show at once, and once every slice is in, the text is the whole file, line for line, in
// either encoding.
#include "richtext/ui/text_detail.h"

#include <QFile>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

TEST(TextDetail, LargeFileShowsAtOnceAndEndsWhole)
{
    QTemporaryDir dir;
    const struct {
        const char* what;
        QByteArray bom;
        QByteArray accent; // "é" in the file's encoding
        const char* lineEnd;
    } cases[] = {
        {"UTF-8 with a byte-order mark, CR LF", "\xEF\xBB\xBF", "\xC3\xA9", "\r\n"},
        {"Windows-1252, LF", "", "\xE9", "\n"},
    };
    for (const auto& c : cases) {
        // About 2 MB: several slices.
        QByteArray bytes = c.bom;
        QString expected;
        for (int i = 0; i < 40000; ++i) {
            const QByteArray line = "L" + QByteArray::number(i) + ",Ren" + c.accent + "e,0000000000000000000000000";
            bytes += line + c.lineEnd;
            expected += QString::fromUtf8("L" + QByteArray::number(i) +
                                          ",Ren\xC3\xA9"
                                          "e,0000000000000000000000000\n");
        }
        const QString path = dir.filePath(QStringLiteral("big.txt"));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        f.close();

        TFrmRTFDetail viewer(dir.filePath(QStringLiteral("user.ini")));
        viewer.setWordWrap(false);
        ASSERT_TRUE(viewer.loadFile(path)) << c.what;
        EXPECT_TRUE(viewer.loading()) << c.what;
        const QString first = viewer.view()->toPlainText();
        EXPECT_TRUE(!first.isEmpty() && expected.startsWith(first)) << c.what;
        viewer.show();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !viewer.loading(); }, 20000)) << c.what;
        EXPECT_TRUE(viewer.view()->toPlainText() == expected) << c.what;
        EXPECT_EQ(viewer.view()->lineWrapMode(), QPlainTextEdit::NoWrap);
        viewer.close();
    }
}
