#pragma once

#include <QByteArray>
#include <QMetaType>
#include <QString>

class QImage;
class QPageLayout;
class QTextDocument;

namespace qvr {

// Page size and margins of a letter, in twips (1/1440 inch) as RTF keeps them. The
// defaults are those RTF assumes when a document names none (US Letter, 1.25" sides).
struct PageSettings {
    int paperWidth = 12240;
    int paperHeight = 15840;
    int marginLeft = 1800;
    int marginRight = 1800;
    int marginTop = 1440;
    int marginBottom = 1440;
    bool landscape = false;

    int textWidth() const { return paperWidth - marginLeft - marginRight; }
    QPageLayout toPageLayout() const;
    friend bool operator==(const PageSettings&, const PageSettings&) = default;
};

constexpr int kTwipsPerInch = 1440;
// QTextDocument lengths are in pixels at 96 dpi.
constexpr double kTwipsPerPixel = 15.0;

// The page settings travel with the QTextDocument (as a dynamic property) so that
// printing and the merge's margin step find them without a side channel.
PageSettings pageSettings(const QTextDocument& document);
void setPageSettings(QTextDocument& document, const PageSettings& settings);
bool hasPageSettings(const QTextDocument& document);

// Empties the document together with what this file keeps beside it.
void clearDocument(QTextDocument& document);

// Adds a picture to the document's resources and returns the name to put into a
// QTextImageFormat. `encoded` is the picture's file data (PNG or JPEG) when known: the
// writer stores it as it came instead of encoding the image again.
QString addImageResource(QTextDocument& document, const QImage& image, const QByteArray& encoded = {});
// The file data given to addImageResource for `name`, or empty.
QByteArray imageSourceData(const QTextDocument& document, const QString& name);
// Gives `target` the pictures of `source` it lacks (pictures travel as resources of their
// document), so that text of `source` inserted into `target` shows them.
void copyImageResources(const QTextDocument& source, QTextDocument& target);

} // namespace qvr

Q_DECLARE_METATYPE(qvr::PageSettings)
