#pragma once

#include <QFont>
#include <QList>
#include <QPageSize>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <vector>

class QPagedPaintDevice;
class QPainter;

namespace qvr {

class Connection;

// A sheet of address labels: labels across and down, the size of one label and where the
// first one sits. Inches throughout.
struct LabelLayout {
    double marginLeft = 0.188; // the first label's left edge from the sheet's
    double marginTop = 0.5;    // its top edge from the sheet's
    double spacingAcross = 2.75;
    double spacingDown = 1;
    int columns = 3;
    int rows = 10;
    double labelWidth = 2.625;
    double labelHeight = 1;
};

struct LabelStock {
    const char* name;
    LabelLayout layout;
};
// The label stocks the options offer, in list order ("Custom Label Size" is not one).
const std::vector<LabelStock>& LabelStocks();
const LabelStock* FindLabelStock(const QString& name);
inline constexpr const char* kCustomLabelSize = "Custom Label Size";

struct PaperChoice {
    const char* name;
    double width; // inches, as the paper stands upright
    double height;
    QPageSize::PageSizeId pageSize;
    bool envelope; // chooses landscape and fixed address positions
    double deliveryLeft, deliveryTop, returnLeft, returnTop;
};
const std::vector<PaperChoice>& PaperChoices();
const PaperChoice* FindPaperChoice(const QString& name);
inline constexpr const char* kCustomPageSize = "Custom Page Size";

// A setting number as it is kept: "." is the decimal point whatever the locale, so a
// file written on one workstation reads the same on every other. False for anything else.
bool ParseSettingNumber(const QString& text, double* value);

// The label boxes read in order: left margin, top margin, spacing across, spacing down,
// columns, rows. The first box that is not a number (or not a positive whole number for
// columns and rows) and the boxes after it keep the values in `layout`.
void ApplyLabelBoxes(LabelLayout* layout, const QStringList& boxes);

// Where the label of the given place (0 the first) lands: the sheet (0 the first) and its
// rectangle on the sheet, filling each sheet row by row, left to right.
struct LabelPlace {
    int sheet = 0;
    QRectF rect;
};
LabelPlace PlaceOfLabel(const LabelLayout& layout, int index);

// One queued address: the labels.adt entry.
struct LabelEntry {
    QString contact;
    QString name;
    QString address;
    bool include = true;
};
// "  Attn: " + contact, "  " + name (each when not empty), "  " + each address line.
QStringList LabelLines(const LabelEntry& entry);
// The same without the indent, for envelopes.
QStringList EnvelopeLines(const LabelEntry& entry);

// The queue in the order the entries were added; with `tickedOnly` just the ticked ones.
bool ReadLabelQueue(Connection& connection, bool tickedOnly, QList<LabelEntry>* out, QString* error);
// Appends ticked entries to the queue, in order, in one transaction.
bool AddToLabelQueue(Connection& connection, const QList<LabelEntry>& entries, QString* error);
// The facility's name, address lines and "City, ST  Zip" from the configuration record.
QStringList FacilityReturnLines(Connection& connection);

struct EnvelopeLayout {
    double deliveryLeft = 0.25, deliveryTop = 0.25;
    double returnLeft = 0.25, returnTop = 0.25;
    QFont deliveryFont{QStringLiteral("Arial"), 10};
    QFont returnFont{QStringLiteral("Arial"), 10};
    bool printReturn = false;
    QStringList returnLines;
};

// Paints the entries on labels, a new page for each sheet; each label's text is cut at
// the label's edges. The device's page size is the caller's. Returns the pages painted
// (0 when there is no entry), or -1 when the device cannot be painted on.
int PaintLabels(QPagedPaintDevice* device, const LabelLayout& layout, const QFont& font,
                const QList<LabelEntry>& entries);
// One sheet on a painter whose unit is 1/dpi inch: the entries from `first` that fit.
void PaintLabelSheet(QPainter& painter, double dpi, const LabelLayout& layout, const QFont& font,
                     const QList<LabelEntry>& entries, int first);
// One envelope per entry.
int PaintEnvelopes(QPagedPaintDevice* device, const EnvelopeLayout& layout, const QList<LabelEntry>& entries);

} // namespace qvr
