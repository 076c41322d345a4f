#pragma once
// The application's preferences, each named once with its type and the value its readers assume
// when it holds none, over the one store (platform::Defaults::shared()). A key reads the stored
// value when it has the key's type, else the registered default, else its own default: a wrong
// type on disk reads as the default. A misspelt name does not compile.
#include <QByteArray>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <optional>
#include <utility>

#include "platform/Defaults.h"

namespace Prefs {

namespace detail {
inline std::optional<bool> read(const QString& name, bool*) { return platform::Defaults::shared().boolean(name); }
inline std::optional<double> read(const QString& name, double*) { return platform::Defaults::shared().number(name); }
inline std::optional<QString> read(const QString& name, QString*) { return platform::Defaults::shared().text(name); }
inline std::optional<QByteArray> read(const QString& name, QByteArray*) {
    return platform::Defaults::shared().data(name);
}
inline std::optional<QVariantMap> read(const QString& name, QVariantMap*) {
    return platform::Defaults::shared().dictionary(name);
}
}  // namespace detail

// A key of any type: its name in the store and, as a variant, what its readers assume when it
// holds no value (for the defaults' registration and the untyped segmented picker).
struct AnyKey {
    QString name;
    QVariant fallback;
};

// What every key does whatever its type.
struct Name {
    explicit Name(QString name) : name(std::move(name)) {}
    QString name;
    bool isStored() const { return platform::Defaults::shared().isStored(name); }
    void remove() const { platform::Defaults::shared().remove(name); }
};

template <typename T>
struct Key : Name {
    Key(QString name, T fallback) : Name(std::move(name)), fallback(std::move(fallback)) {}
    T fallback;
    T operator()() const { return detail::read(name, static_cast<T*>(nullptr)).value_or(fallback); }
    void set(const T& value) const { platform::Defaults::shared().set(name, QVariant::fromValue(value)); }
    operator AnyKey() const { return {name, QVariant::fromValue(fallback)}; }
};

// A key whose readers tell its absence apart from every value.
template <typename T>
struct OptionalKey : Name {
    using Name::Name;
    std::optional<T> operator()() const { return detail::read(name, static_cast<T*>(nullptr)); }
    void set(const T& value) const { platform::Defaults::shared().set(name, QVariant::fromValue(value)); }
};

// Registered at launch (registerDefaults), in this order.
inline const Key<QString> voice{"voice", "af_heart"};
inline const Key<double> speed{"speed", 1.0};
inline const Key<bool> showPlayer{"showPlayer", true};
inline const Key<QString> playerPlace{"playerPlace", "pointer"};  // "pointer" or "top"
inline const Key<double> boldAmount{"boldAmount", 0.45};
inline const Key<double> boldSize{"boldSize", 20.0};
inline const Key<double> boldSpacing{"boldSpacing", 1.4};
inline const Key<QString> boldTheme{"boldTheme", "auto"};
inline const Key<QString> boldFont{"boldFont", "system"};
inline const Key<bool> sameKeyStops{"sameKeyStops", true};
inline const Key<bool> checkForUpdates{"checkForUpdates", true};  // nothing reads it
inline const Key<bool> installUpdates{"installUpdates", true};    // nothing reads it
inline const Key<bool> rememberPlace{"rememberPlace", true};

// Not registered: their readers assume the default here.
inline const Key<double> voiceKeepReadyMinutes{"voiceKeepReadyMinutes", 15};  // 0 or less keeps the voice loaded
inline const Key<double> readerWidth{"readerWidth", 0};  // through readerSize(); 0 or less is automatic
inline const Key<double> readerHeight{"readerHeight", 0};
inline const Key<bool> historyIntroShown{"historyIntroShown", false};
inline const Key<bool> welcomeShown{"welcomeShown", false};
inline const Key<bool> askedForAccess{"askedForAccess", false};
inline const OptionalKey<QString> lastRunVersion{"lastRunVersion"};
inline const OptionalKey<QString> installArrival{"installArrival"};
inline const Key<double> iconHiddenToldAt{"iconHiddenToldAt", 0};  // seconds since 1970; 0 is never
inline const Key<bool> openAtLoginSettled{"openAtLoginSettled", false};
inline const Key<bool> loginItemSettled{"loginItemSettled", false};
inline const Key<bool> debugSnapshots{"debugSnapshots", false};
inline const OptionalKey<QString> debugMoveAnswer{"debugMoveAnswer"};
inline const OptionalKey<QByteArray> pronunciations{"pronunciations"};  // absent is an empty list

// A shortcut the user changed, under the raw value of its action ("read", "bold", ...).
inline OptionalKey<QVariantMap> shortcut(const QString& action) {
    return OptionalKey<QVariantMap>("shortcut." + action);
}

struct Size {
    double width = 0;
    double height = 0;
    bool operator==(const Size&) const = default;
};

void registerDefaults();

std::optional<Size> readerSize();
void setReaderSize(std::optional<Size> size);

}  // namespace Prefs
