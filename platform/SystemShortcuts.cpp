#include "platform/SystemShortcuts.h"

#include <QFile>
#include <QGuiApplication>
#include <QHash>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>
#include <optional>

#include "platform/Folders.h"
#include "platform/GlobalHotKeys.h"

// Xlib last: its macros clash with Qt's names.
#include <X11/Xlib.h>

namespace platform {
namespace {

constexpr int kGsettingsTimeoutMs = 3000;
constexpr std::uint32_t kAboveTabKeyCode = 50;  // the grave key's place on an ANSI keyboard

// GNOME's and KDE's modifier names, lower-cased. Others (Hyper, Mod3...) count for nothing.
std::uint32_t modifierNamed(const QString& name) {
    using G = GlobalHotKeys;
    static const QHash<QString, std::uint32_t> names{
        {"control", G::kControl}, {"ctrl", G::kControl}, {"primary", G::kControl},
        {"alt", G::kOption},      {"mod1", G::kOption},  {"shift", G::kShift},
        {"super", G::kCommand},   {"meta", G::kCommand}, {"mod4", G::kCommand}};
    return names.value(name.toLower());
}

// KDE spells keys as Qt does; where that differs from the X keysym name, the keysym name.
KeySym keysymNamed(const QString& name) {
    static const QHash<QString, QString> kdeNames{{"Esc", "Escape"},  {"Backspace", "BackSpace"},
                                                  {"Del", "Delete"},  {"Ins", "Insert"},
                                                  {"PgUp", "Prior"},  {"PgDown", "Next"},
                                                  {"Space", "space"}, {"Enter", "KP_Enter"},
                                                  {"Backtab", "Tab"}};  // Shift+Tab as Qt names it
    const QByteArray symbol = kdeNames.value(name, name).toLatin1();
    const KeySym keysym = XStringToKeysym(symbol.constData());
    if (keysym != NoSymbol) return keysym;
    // A single Latin-1 character ("," or "T") is its own keysym.
    if (name.size() == 1 && name.at(0).unicode() < 0x100) return name.at(0).toLower().unicode();
    return NoSymbol;
}

Display* display() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->display() : nullptr;
}

std::optional<SystemShortcuts::Shortcut> shortcut(std::uint32_t modifiers, const QString& key) {
    Display* d = display();
    const KeySym keysym = key.isEmpty() ? NoSymbol : keysymNamed(key);
    if (!d || keysym == NoSymbol) return std::nullopt;
    const std::optional<std::uint32_t> keyCode = GlobalHotKeys::virtualKeyCode(XKeysymToKeycode(d, keysym));
    if (!keyCode) return std::nullopt;
    return SystemShortcuts::Shortcut{*keyCode, modifiers};
}

// "<Control><Alt>t"
std::optional<SystemShortcuts::Shortcut> fromAccelerator(const QString& accelerator) {
    static const QRegularExpression modifier(QStringLiteral("^<([A-Za-z0-9_]+)>"));
    QString rest = accelerator.trimmed();
    std::uint32_t modifiers = 0;
    for (auto m = modifier.match(rest); m.hasMatch(); m = modifier.match(rest)) {
        modifiers |= modifierNamed(m.captured(1));
        rest = rest.mid(m.capturedLength());
    }
    // GNOME names the key above Tab by its place, whatever it types in the layout.
    if (rest == QLatin1String("Above_Tab")) return SystemShortcuts::Shortcut{kAboveTabKeyCode, modifiers};
    return shortcut(modifiers, rest);
}

// "Meta+Ctrl+T", "Ctrl++"
std::optional<SystemShortcuts::Shortcut> fromKeySequence(const QString& sequence) {
    QString rest = sequence.trimmed();
    std::uint32_t modifiers = 0;
    for (int plus = rest.indexOf('+'); plus > 0; plus = rest.indexOf('+')) {
        const std::uint32_t m = modifierNamed(rest.left(plus));
        if (!m) break;
        modifiers |= m;
        rest = rest.mid(plus + 1);
    }
    return shortcut(modifiers, rest);
}

const QString kMediaKeys = QStringLiteral("org.gnome.settings-daemon.plugins.media-keys");
const QString kCustomList = QStringLiteral("custom-keybindings");

bool isKeyBindingSchema(const QString& schema) {
    return schema.contains(QLatin1String("keybindings")) || schema == kMediaKeys;
}

// The texts of a printed value: "['<Alt>F4', '<Super>Up']", "'<Super>l'", "@as []".
QStringList quotedTexts(const QString& value) {
    static const QRegularExpression quoted(QStringLiteral("'([^']*)'"));
    QStringList texts;
    for (auto it = quoted.globalMatch(value); it.hasNext();) texts << it.next().captured(1);
    return texts;
}

std::vector<SystemShortcuts::Shortcut> fromValue(const QString& value) {
    std::vector<SystemShortcuts::Shortcut> found;
    for (const QString& accelerator : quotedTexts(value))
        if (const auto s = fromAccelerator(accelerator)) found.push_back(*s);
    return found;
}

// The folders of the user's own GNOME shortcuts, each a relocatable settings object.
QStringList customBindingPaths(const QString& listing) {
    const QString prefix = kMediaKeys + ' ' + kCustomList + ' ';
    QStringList paths;
    for (const QString& line : listing.split('\n', Qt::SkipEmptyParts))
        if (line.startsWith(prefix)) paths << quotedTexts(line.mid(prefix.size()));
    return paths;
}

// The printed output of one gsettings run; empty when it fails or hangs.
QString gsettings(const QStringList& arguments) {
    QProcess p;
    p.start(QStringLiteral("gsettings"), arguments);
    if (p.waitForFinished(kGsettingsTimeoutMs) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0)
        return QString::fromUtf8(p.readAllStandardOutput());
    p.kill();
    p.waitForFinished(kGsettingsTimeoutMs);
    return {};
}

}  // namespace

std::vector<SystemShortcuts::Shortcut> SystemShortcuts::fromGsettings(const QString& listing) {
    std::vector<Shortcut> found;
    for (const QString& line : listing.split('\n', Qt::SkipEmptyParts)) {
        const QStringList fields = line.split(' ');
        if (fields.size() < 3 || !isKeyBindingSchema(fields[0]) || fields[1] == kCustomList) continue;
        const std::vector<Shortcut> more = fromValue(line.section(' ', 2));
        found.insert(found.end(), more.begin(), more.end());
    }
    return found;
}

// Each entry reads "Name=active shortcuts,default shortcuts,description", the active ones
// separated by tabs (written as the escape "\t"), "none" when there are none.
std::vector<SystemShortcuts::Shortcut> SystemShortcuts::fromKdeConfig(const QString& text) {
    static const QRegularExpression tab(QStringLiteral("\t|\\\\t"));
    std::vector<Shortcut> found;
    for (const QString& line : text.split('\n', Qt::SkipEmptyParts)) {
        const int equals = line.indexOf('=');
        if (line.startsWith('[') || equals < 0 || line.startsWith(QLatin1String("_k_friendly_name"))) continue;
        const QString active = line.mid(equals + 1).section(',', 0, 0);
        for (const QString& sequence : active.split(tab, Qt::SkipEmptyParts))
            if (const auto s = fromKeySequence(sequence)) found.push_back(*s);
    }
    return found;
}

std::vector<SystemShortcuts::Shortcut> SystemShortcuts::enabled() {
    const QString listing = gsettings({QStringLiteral("list-recursively")});
    std::vector<Shortcut> all = fromGsettings(listing);
    for (const QString& path : customBindingPaths(listing)) {
        const QString schema = kMediaKeys + QStringLiteral(".custom-keybinding:") + path;
        const QString binding = gsettings({QStringLiteral("get"), schema, QStringLiteral("binding")});
        const std::vector<Shortcut> more = fromValue(binding);
        all.insert(all.end(), more.begin(), more.end());
    }
    QFile kde(Folders::config() + "/kglobalshortcutsrc");
    if (kde.open(QIODevice::ReadOnly)) {
        const std::vector<Shortcut> more = fromKdeConfig(QString::fromUtf8(kde.readAll()));
        all.insert(all.end(), more.begin(), more.end());
    }
    return all;
}

}  // namespace platform
