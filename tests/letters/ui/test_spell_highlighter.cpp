#include "letters/ui/spell_highlighter.h"

#include "spell_fixture.h"

#include <QCoreApplication>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

namespace {

// The underlined words of the document's first paragraph.
QStringList underlined(const QTextDocument& document)
{
    const QTextBlock block = document.firstBlock();
    QStringList out;
    for (const QTextLayout::FormatRange& range : block.layout()->formats()) {
        EXPECT_EQ(range.format.underlineStyle(), QTextCharFormat::SpellCheckUnderline);
        EXPECT_EQ(range.format.underlineColor(), QColor(Qt::red));
        out << block.text().mid(range.start, range.length);
    }
    return out;
}

using SpellHighlighterTest = SpellUiTest;

TEST_F(SpellHighlighterTest, UnderlinesUnknownWordsAndFollowsTheChecker)
{
    QTextDocument document(u"The pateint of [~Pateint Nmae~] sent teh form 12-345 to www.payer-exmaple.com."_qs);
    document.setModified(false);
    document.clearUndoRedoStacks();
    qvr::SpellChecker own;
    SpellHighlighter highlighter(&document, &own);
    QCoreApplication::processEvents();
    EXPECT_EQ(underlined(document), QStringList()) << "nothing before the dictionaries are ready";

    own.load(m_folder.path(), QStringLiteral("001"));
    EXPECT_EQ(underlined(document), (QStringList{u"pateint"_qs, u"teh"_qs}));
    // The underline is no edit of the letter.
    EXPECT_FALSE(document.isModified());
    EXPECT_EQ(document.availableUndoSteps(), 0);

    highlighter.setEnabled(false);
    EXPECT_EQ(underlined(document), QStringList());
    highlighter.setEnabled(true);
    EXPECT_EQ(underlined(document), (QStringList{u"pateint"_qs, u"teh"_qs}));

    own.ignoreAll(u"teh"_qs);
    EXPECT_EQ(underlined(document), QStringList{u"pateint"_qs});
    QString error;
    ASSERT_TRUE(own.addWord(u"pateint"_qs, &error)) << error.toStdString();
    EXPECT_EQ(underlined(document), QStringList());
    EXPECT_FALSE(document.isModified());
}

TEST_F(SpellHighlighterTest, FirstPassLeavesTheLetterUnchanged)
{
    QTextDocument document(u"The pateint."_qs);
    document.setModified(false);
    SpellHighlighter highlighter(&document);
    QCoreApplication::processEvents();
    EXPECT_EQ(underlined(document), QStringList{u"pateint"_qs});
    EXPECT_FALSE(document.isModified());
}

} // namespace
