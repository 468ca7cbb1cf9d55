#include "richtext/document_properties.h"

#include <QCryptographicHash>
#include <QImage>
#include <QPageLayout>
#include <QTextBlock>
#include <QTextDocument>
#include <QUrl>
#include <QVariantHash>

namespace qvr {
namespace {
constexpr char kPageSettingsProperty[] = "qvrPageSettings";
constexpr char kImageSourcesProperty[] = "qvrImageSources";
} // namespace

QPageLayout PageSettings::toPageLayout() const
{
    const QSizeF size(paperWidth / double(kTwipsPerInch), paperHeight / double(kTwipsPerInch));
    // RTF gives the paper as it lies, so a landscape sheet is already wider than high.
    const QPageSize pageSize(size.width() <= size.height() ? size : size.transposed(), QPageSize::Inch);
    const QMarginsF margins(marginLeft / double(kTwipsPerInch), marginTop / double(kTwipsPerInch),
                            marginRight / double(kTwipsPerInch), marginBottom / double(kTwipsPerInch));
    const bool wide = landscape || size.width() > size.height();
    return QPageLayout(pageSize, wide ? QPageLayout::Landscape : QPageLayout::Portrait, margins, QPageLayout::Inch);
}

PageSettings pageSettings(const QTextDocument& document)
{
    const QVariant value = document.property(kPageSettingsProperty);
    return value.canConvert<PageSettings>() ? value.value<PageSettings>() : PageSettings{};
}

void setPageSettings(QTextDocument& document, const PageSettings& settings)
{
    document.setProperty(kPageSettingsProperty, QVariant::fromValue(settings));
}

bool hasPageSettings(const QTextDocument& document)
{
    return document.property(kPageSettingsProperty).isValid();
}

void clearDocument(QTextDocument& document)
{
    document.clear();
    document.setProperty(kPageSettingsProperty, QVariant());
    document.setProperty(kImageSourcesProperty, QVariant());
}

QString addImageResource(QTextDocument& document, const QImage& image, const QByteArray& encoded)
{
    // Named after the content so that a logo repeated on every page is held once.
    QCryptographicHash hash(QCryptographicHash::Sha1);
    if (!encoded.isEmpty())
        hash.addData(encoded);
    else
        hash.addData(QByteArrayView(reinterpret_cast<const char*>(image.constBits()), image.sizeInBytes()));
    const QString name = QStringLiteral("qvrimage:%1").arg(QString::fromLatin1(hash.result().toHex().left(24)));
    const QUrl url(name);
    if (!document.resource(QTextDocument::ImageResource, url).isValid())
        document.addResource(QTextDocument::ImageResource, url, image);
    if (!encoded.isEmpty()) {
        QVariantHash sources = document.property(kImageSourcesProperty).toHash();
        if (!sources.contains(name)) {
            sources.insert(name, encoded);
            document.setProperty(kImageSourcesProperty, sources);
        }
    }
    return name;
}

QByteArray imageSourceData(const QTextDocument& document, const QString& name)
{
    return document.property(kImageSourcesProperty).toHash().value(name).toByteArray();
}

void copyImageResources(const QTextDocument& source, QTextDocument& target)
{
    for (QTextBlock block = source.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat f = it.fragment().charFormat();
            if (!f.isImageFormat())
                continue;
            const QString name = f.toImageFormat().name();
            const QVariant image = source.resource(QTextDocument::ImageResource, QUrl(name));
            if (image.isValid() && !target.resource(QTextDocument::ImageResource, QUrl(name)).isValid())
                addImageResource(target, image.value<QImage>(), imageSourceData(source, name));
        }
    }
}

} // namespace qvr
