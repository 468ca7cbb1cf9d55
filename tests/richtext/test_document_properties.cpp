/*
 * Checks the page settings and picture data that travel with a QTextDocument. Page sizes and
 * margins are given in twips, 1440 to the inch, and are converted to a QPageLayout for printing;
 * settings and picture bytes are attached to a document, read back and removed by clearDocument.
 */
#include "richtext/document_properties.h"

#include <QImage>
#include <QPageLayout>
#include <QTextDocument>

#include <gtest/gtest.h>

namespace qvr {
namespace {

TEST(PageSettings, PageLayoutForPrinting)
{
    PageSettings letter;
    letter.marginLeft = letter.marginRight = 1440;
    letter.marginTop = 720;
    const QPageLayout portrait = letter.toPageLayout();
    EXPECT_EQ(portrait.pageSize().id(), QPageSize::Letter);
    EXPECT_EQ(portrait.orientation(), QPageLayout::Portrait);
    EXPECT_DOUBLE_EQ(portrait.margins(QPageLayout::Inch).left(), 1.0);
    EXPECT_DOUBLE_EQ(portrait.margins(QPageLayout::Inch).top(), 0.5);
    // Not set above: the default bottom margin is one inch.
    EXPECT_DOUBLE_EQ(portrait.margins(QPageLayout::Inch).bottom(), 1.0);

    PageSettings legalWide;
    // 14 by 8.5 inches: wider than high, so it is Legal paper turned on its side.
    legalWide.paperWidth = 20160;
    legalWide.paperHeight = 12240;
    const QPageLayout landscape = legalWide.toPageLayout();
    EXPECT_EQ(landscape.pageSize().id(), QPageSize::Legal);
    EXPECT_EQ(landscape.orientation(), QPageLayout::Landscape);
    // 3600 is the sum of the default left and right margins.
    EXPECT_EQ(legalWide.textWidth(), 20160 - 3600);
}

TEST(PageSettings, TravelWithTheDocumentUntilCleared)
{
    QTextDocument doc;
    EXPECT_FALSE(hasPageSettings(doc));
    EXPECT_EQ(pageSettings(doc), PageSettings{});
    PageSettings a4;
    a4.paperWidth = 11906;
    a4.paperHeight = 16838;
    setPageSettings(doc, a4);
    EXPECT_EQ(pageSettings(doc), a4);

    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    const QString first = addImageResource(doc, image, "\x89PNG-data");
    EXPECT_EQ(addImageResource(doc, image, "\x89PNG-data"), first) << "the same picture is held once";
    // Without source bytes the picture gets a name of its own, even for the same pixels.
    EXPECT_NE(addImageResource(doc, image), first);
    EXPECT_EQ(imageSourceData(doc, first), QByteArray("\x89PNG-data"));
    EXPECT_FALSE(doc.resource(QTextDocument::ImageResource, QUrl(first)).value<QImage>().isNull());

    clearDocument(doc);
    EXPECT_FALSE(hasPageSettings(doc));
    EXPECT_TRUE(imageSourceData(doc, first).isEmpty());
}

} // namespace
} // namespace qvr
