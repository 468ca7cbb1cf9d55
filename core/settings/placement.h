#pragma once

#include <QString>
#include <QStringView>

namespace qvr {

inline constexpr const char* kPlacementSection = "Screens";
inline constexpr int kPlacementTextLimit = 40;

// Show commands of a placement value.
enum ShowCommand : int { ShowNormal = 1, ShowMinimized = 2, ShowMaximized = 3 };

// A window's place as ten whole numbers, in the order they are stored. The normal
// rectangle's right and bottom are exclusive (left + width, top + height).
struct PlacementValue {
    int flags = 0;
    int showCmd = 0;
    int minX = 0;
    int minY = 0;
    int maxX = 0;
    int maxY = 0;
    int normalLeft = 0;
    int normalTop = 0;
    int normalRight = 0;
    int normalBottom = 0;

    // Only a value with a real normal rectangle is given back to a window.
    bool isRestorable() const { return normalLeft < normalRight; }
    friend bool operator==(const PlacementValue&, const PlacementValue&) = default;
};

// Ten numbers separated by commas, cut to its first 40 characters.
QString formatPlacement(const PlacementValue& value);
// Reads the first 40 characters: fields 1 to 9 end at the next comma (no comma left makes
// the field 0 and consumes nothing), field 10 is the next at most ten characters. A field
// that is not a whole number gives 0.
PlacementValue parsePlacement(QStringView text);

} // namespace qvr
