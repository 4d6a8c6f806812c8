/*
 * Picks a whole-number factor for a scaled layout and enlarges pictures by repeating their pixels.
 */
#include "classlib/graphics/ImageScale.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace classlib {

int WholeScaleFactor(int m, int d) {
    if (m <= 0 || d <= 0) return 1;
    // Doubling both sides rounds halves up in integers: 3 / 2 gives (6 + 2) / 4 = 2, and 4 / 3
    // gives 11 / 6 = 1. In 64 bits the doubling cannot overflow.
    const std::int64_t rounded = (2 * static_cast<std::int64_t>(m) + d) / (2 * static_cast<std::int64_t>(d));
    // A strong reduction rounds to zero, as 1 / 4 gives 6 / 8 = 0, and is raised to 1.
    return static_cast<int>(std::max<std::int64_t>(1, rounded));
}

platform::Image ScaleImage(const platform::Image& image, int factor) {
    if (factor <= 1) return image;
    platform::Image scaled;
    scaled.width = image.width * factor;
    scaled.height = image.height * factor;
    scaled.argb.resize(static_cast<std::size_t>(scaled.width) * static_cast<std::size_t>(scaled.height));
    for (int y = 0; y < scaled.height; ++y) {
        // At factor 2, rows 2 and 3 both read source row 1.
        const std::size_t from = static_cast<std::size_t>(y / factor) * static_cast<std::size_t>(image.width);
        const std::size_t to = static_cast<std::size_t>(y) * static_cast<std::size_t>(scaled.width);
        for (int x = 0; x < scaled.width; ++x)
            scaled.argb[to + static_cast<std::size_t>(x)] = image.argb[from + static_cast<std::size_t>(x / factor)];
    }
    return scaled;
}

}  // namespace classlib
