// Labels and envelopes: where each label lands on every sheet type, what a label holds,
// text cut at its label's edges, and the queue printed to PDF.
#include "reports/labels.h"
#include "reports_test_util.h"

#include <QImage>
#include <QPainter>
#include <QPdfWriter>

using namespace qvr;
using namespace qvr::test;

namespace {

constexpr int kDpi = 50;

// Whether anything was painted inside a rectangle of the sheet (inches), its edges left out.
bool HasInk(const QImage& image, const QRectF& inches)
{
    const QRect r(int(inches.left() * kDpi) + 1, int(inches.top() * kDpi) + 1, int(inches.width() * kDpi) - 2,
                  int(inches.height() * kDpi) - 2);
    for (int y = r.top(); y <= r.bottom(); ++y) {
        for (int x = r.left(); x <= r.right(); ++x) {
            if (qGray(image.pixel(x, y)) < 128)
                return true;
        }
    }
    return false;
}

QImage Sheet(const LabelLayout& layout, const QList<LabelEntry>& entries)
{
    QImage image(int(8.5 * kDpi), 11 * kDpi, QImage::Format_RGB32);
    image.setDotsPerMeterX(int(kDpi / 0.0254));
    image.setDotsPerMeterY(int(kDpi / 0.0254));
    image.fill(Qt::white);
    QPainter painter(&image);
    PaintLabelSheet(painter, kDpi, layout, QFont(QStringLiteral("DejaVu Sans"), 9), entries, 0);
    return image;
}

} // namespace

TEST(LabelPlaces, FirstLastAndNextSheetOfEveryStock)
{
    ASSERT_EQ(LabelStocks().size(), 10u);
    for (const LabelStock& s : LabelStocks()) {
        SCOPED_TRACE(s.name);
        const LabelLayout& l = s.layout;
        const int perSheet = l.columns * l.rows;
        const LabelPlace first = PlaceOfLabel(l, 0);
        EXPECT_EQ(first.sheet, 0);
        EXPECT_EQ(first.rect, QRectF(l.marginLeft, l.marginTop, l.labelWidth, l.labelHeight));
        const LabelPlace last = PlaceOfLabel(l, perSheet - 1);
        EXPECT_EQ(last.sheet, 0);
        EXPECT_DOUBLE_EQ(last.rect.left(), l.marginLeft + (l.columns - 1) * l.spacingAcross);
        EXPECT_DOUBLE_EQ(last.rect.top(), l.marginTop + (l.rows - 1) * l.spacingDown);
        // The last label stays on the sheet (letter paper).
        EXPECT_LE(last.rect.right(), 8.5 + 1e-9);
        EXPECT_LE(last.rect.bottom(), 11 + 1e-9);
        const LabelPlace second = PlaceOfLabel(l, 1);
        EXPECT_DOUBLE_EQ(second.rect.left(), l.marginLeft + l.spacingAcross);
        EXPECT_DOUBLE_EQ(second.rect.top(), l.marginTop);
        const LabelPlace next = PlaceOfLabel(l, perSheet);
        EXPECT_EQ(next.sheet, 1);
        EXPECT_EQ(next.rect, first.rect);
    }
    const LabelStock* s5160 = FindLabelStock(QStringLiteral("Avery Address 5160"));
    ASSERT_TRUE(s5160);
    EXPECT_EQ(PlaceOfLabel(s5160->layout, 29).rect, QRectF(0.188 + 5.5, 0.5 + 9, 2.625, 1));
}

TEST(LabelBoxes, ReadWithAPointWhateverTheLocaleAndStopAtTheFirstBadBox)
{
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    struct Case {
        QStringList boxes;
        double left, top, across, down;
        int columns, rows;
    } cases[] = {
        {{QStringLiteral(".25"), QStringLiteral("0.75"), QStringLiteral("3"), QStringLiteral("1.5"),
          QStringLiteral("2"), QStringLiteral("6")},
         .25,
         .75,
         3,
         1.5,
         2,
         6},
        // "0,75" is not a number here: it and every box after it keep the values in force.
        {{QStringLiteral(".25"), QStringLiteral("0,75"), QStringLiteral("3"), QStringLiteral("1.5"),
          QStringLiteral("2"), QStringLiteral("6")},
         .25,
         .5,
         2.75,
         1,
         3,
         10},
        {{QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("2"), QStringLiteral("2.5"),
          QStringLiteral("4")},
         0,
         1,
         2,
         2,
         3,
         10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.boxes.join(u' ').toStdString());
        LabelLayout l;
        ApplyLabelBoxes(&l, c.boxes);
        EXPECT_DOUBLE_EQ(l.marginLeft, c.left);
        EXPECT_DOUBLE_EQ(l.marginTop, c.top);
        EXPECT_DOUBLE_EQ(l.spacingAcross, c.across);
        EXPECT_DOUBLE_EQ(l.spacingDown, c.down);
        EXPECT_EQ(l.columns, c.columns);
        EXPECT_EQ(l.rows, c.rows);
    }
    QLocale::setDefault(previous);
}

TEST(LabelText, LinesAndOverflowCutAtTheLabel)
{
    const LabelEntry e{QStringLiteral("Claims"), QStringLiteral("Acme Health"),
                       QStringLiteral("PO Box 1\r\nSuite 2\r\nDallas, TX  75201")};
    EXPECT_EQ(LabelLines(e), (QStringList{QStringLiteral("  Attn: Claims"), QStringLiteral("  Acme Health"),
                                          QStringLiteral("  PO Box 1"), QStringLiteral("  Suite 2"),
                                          QStringLiteral("  Dallas, TX  75201")}));
    EXPECT_EQ(LabelLines({{}, QStringLiteral("Only Name"), {}}), QStringList{QStringLiteral("  Only Name")});

    // Twenty lines on a one-inch label, each far wider than it: nothing reaches the label
    // below or the one beside it.
    const LabelLayout l = FindLabelStock(QStringLiteral("Avery Address 5160"))->layout;
    QStringList tall;
    for (int i = 0; i < 20; ++i)
        tall << QStringLiteral("WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW %1").arg(i);
    const QImage image = Sheet(l, {{QStringLiteral("Someone"), QStringLiteral("Big"), tall.join(u'\n')}});
    EXPECT_TRUE(HasInk(image, PlaceOfLabel(l, 0).rect));
    EXPECT_FALSE(HasInk(image, PlaceOfLabel(l, 1).rect));
    EXPECT_FALSE(HasInk(image, PlaceOfLabel(l, 3).rect));
    EXPECT_FALSE(HasInk(image, QRectF(0, PlaceOfLabel(l, 0).rect.bottom(), 8.5, 0.5)));
}

TEST(LabelQueue, OnlyTickedEntriesTakePlacesAndPrintToPdf)
{
    TestDataFolder data;
    QString error;
    ASSERT_TRUE(AddToLabelQueue(data.connection(),
                                {{{}, QStringLiteral("First"), QStringLiteral("1 Main St")},
                                 {{}, QStringLiteral("Skipped"), QStringLiteral("2 Main St")},
                                 {{}, QStringLiteral("Third"), QStringLiteral("3 Main St")}},
                                &error))
        << error.toStdString();
    ASSERT_TRUE(sqlExec(data.file(QStringLiteral("labels.adt")),
                        QStringLiteral("UPDATE Labels SET INCLUDE = 0 WHERE NAME = 'Skipped'")));
    QList<LabelEntry> ticked;
    ASSERT_TRUE(ReadLabelQueue(data.connection(), true, &ticked, &error));
    ASSERT_EQ(ticked.size(), 2);
    EXPECT_EQ(ticked[1].name, QStringLiteral("Third"));

    // The unticked entry leaves no empty label: the third entry takes the second place.
    const LabelLayout l = FindLabelStock(QStringLiteral("Avery Address 5160"))->layout;
    const QImage image = Sheet(l, ticked);
    EXPECT_TRUE(HasInk(image, PlaceOfLabel(l, 1).rect));
    EXPECT_FALSE(HasInk(image, PlaceOfLabel(l, 2).rect));

    // Thirty-one labels fill a sheet and start another.
    QList<LabelEntry> many;
    for (int i = 0; i < 31; ++i)
        many.append({{}, QStringLiteral("Payer %1").arg(i), QStringLiteral("Street %1").arg(i)});
    const QString path = data.file(QStringLiteral("labels.pdf"));
    {
        QPdfWriter pdf(path);
        pdf.setPageSize(QPageSize(QPageSize::Letter));
        pdf.setResolution(300);
        EXPECT_EQ(PaintLabels(&pdf, l, QFont(QStringLiteral("DejaVu Sans"), 10), many), 2);
    }
    const QString text = PdfText(path);
    EXPECT_TRUE(text.contains(QStringLiteral("Payer 0"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Payer 30")));
    EXPECT_EQ(text.count(u'\f'), 2);

    // Envelopes: one page each, the return address only when asked for.
    EnvelopeLayout env;
    env.returnLines = {QStringLiteral("General Hospital"), QStringLiteral("Austin, TX  78701")};
    const QString envPath = data.file(QStringLiteral("envelopes.pdf"));
    for (bool withReturn : {false, true}) {
        env.printReturn = withReturn;
        {
            QPdfWriter pdf(envPath);
            pdf.setPageSize(QPageSize(QPageSize::Envelope10));
            pdf.setPageOrientation(QPageLayout::Landscape);
            EXPECT_EQ(PaintEnvelopes(&pdf, env, ticked), 2);
        }
        const QString envText = PdfText(envPath);
        EXPECT_TRUE(envText.contains(QStringLiteral("3 Main St")));
        EXPECT_EQ(envText.contains(QStringLiteral("Hospital")), withReturn) << envText.toStdString();
    }
}
