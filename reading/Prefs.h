#pragma once
// The application's preferences: registered defaults and the typed readers that need more than a lookup.
#include <optional>

#include "platform/Defaults.h"

namespace Prefs {

struct Size {
    double width = 0;
    double height = 0;
    bool operator==(const Size&) const = default;
};

// The one preference store of the application.
platform::Defaults& store();

void registerDefaults();

bool rememberPlace();
double voiceKeepReadyMinutes();
std::optional<Size> readerSize();
void setReaderSize(std::optional<Size> size);

}  // namespace Prefs
