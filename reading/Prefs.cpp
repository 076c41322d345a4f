#include "reading/Prefs.h"

namespace Prefs {

platform::Defaults& store() { return platform::Defaults::shared(); }

void registerDefaults() {
    store().registerDefaults({
        {"voice", QStringLiteral("af_heart")},
        {"speed", 1.0},
        {"showPlayer", true},
        {"playerPlace", QStringLiteral("pointer")},
        {"boldAmount", 0.45},
        {"boldSize", 20.0},
        {"boldSpacing", 1.4},
        {"boldTheme", QStringLiteral("auto")},
        {"boldFont", QStringLiteral("system")},
        {"sameKeyStops", true},
        {"checkForUpdates", true},
        {"installUpdates", true},
        {"rememberPlace", true},
    });
}

bool rememberPlace() { return store().boolean("rememberPlace").value_or(true); }

double voiceKeepReadyMinutes() { return store().number("voiceKeepReadyMinutes").value_or(15.0); }

std::optional<Size> readerSize() {
    const double width = store().number("readerWidth").value_or(0);
    if (width <= 0) return std::nullopt;
    const double height = store().number("readerHeight").value_or(0);
    return Size{width, height > 0 ? height : 0};
}

void setReaderSize(std::optional<Size> size) {
    store().set("readerWidth", size ? size->width : 0.0);
    store().set("readerHeight", size ? size->height : 0.0);
}

}  // namespace Prefs
