#include "core/settings/placement.h"

#include "core/helpers/text_helpers.h"

namespace qvr {
namespace {

int fieldValue(QStringView field)
{
    int value = 0;
    return parseWholeNumber(field, &value) ? value : 0;
}

} // namespace

QString formatPlacement(const PlacementValue& v)
{
    const QString text = QStringLiteral("%1,%2,%3,%4,%5,%6,%7,%8,%9,%10")
                             .arg(v.flags)
                             .arg(v.showCmd)
                             .arg(v.minX)
                             .arg(v.minY)
                             .arg(v.maxX)
                             .arg(v.maxY)
                             .arg(v.normalLeft)
                             .arg(v.normalTop)
                             .arg(v.normalRight)
                             .arg(v.normalBottom);
    return text.left(kPlacementTextLimit);
}

PlacementValue parsePlacement(QStringView text)
{
    QStringView rest = text.left(kPlacementTextLimit);
    int fields[10] = {};
    for (int i = 0; i < 9; ++i) {
        const qsizetype comma = rest.indexOf(u',');
        if (comma < 0)
            continue;
        fields[i] = fieldValue(rest.left(comma));
        rest = rest.mid(comma + 1);
    }
    fields[9] = fieldValue(rest.left(10));
    PlacementValue v;
    v.flags = fields[0];
    v.showCmd = fields[1];
    v.minX = fields[2];
    v.minY = fields[3];
    v.maxX = fields[4];
    v.maxY = fields[5];
    v.normalLeft = fields[6];
    v.normalTop = fields[7];
    v.normalRight = fields[8];
    v.normalBottom = fields[9];
    return v;
}

} // namespace qvr
