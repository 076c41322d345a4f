/*
 * Hands the store the fallbacks of a fixed set of keys, and maps the reader's optional size onto
 * two stored numbers.
 */
#include "reading/Prefs.h"

namespace Prefs {

void registerDefaults() {
    const AnyKey registered[] = {voice,           speed,          showPlayer,   playerPlace, boldAmount,
                                 boldSize,        boldSpacing,    boldTheme,    boldFont,    sameKeyStops,
                                 checkForUpdates, installUpdates, rememberPlace};
    QVariantMap values;
    for (const AnyKey& key : registered) values.insert(key.name, key.fallback);
    platform::Defaults::shared().registerDefaults(values);
}

std::optional<Size> readerSize() {
    const double width = readerWidth();
    if (width <= 0) return std::nullopt;
    const double height = readerHeight();
    // A stored width of 600 with height -1 gives 600 by 0.
    return Size{width, height > 0 ? height : 0};
}

// No size is stored as zeros, which readerSize() reads back as none.
void setReaderSize(std::optional<Size> size) {
    readerWidth.set(size ? size->width : 0.0);
    readerHeight.set(size ? size->height : 0.0);
}

}  // namespace Prefs
