/*
 * Turns opening at login on and off by writing or removing one autostart file, and works out the
 * current state by reading that file back. Nothing is cached, so a change made by the user or the
 * desktop shows at the next status call. Reading undoes two layers in order: keyValue the string
 * escapes, then programOf the quoting of Exec.
 */
#include "platform/LoginItem.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include "platform/DesktopEntry.h"
#include "platform/Files.h"
#include "platform/Folders.h"

namespace platform::LoginItem {

namespace {

// A key of the entry's main group as the key file holds it, its string escapes undone; an
// escape the key file does not know is kept for the Exec key's own quoting.
QString keyValue(const QString& path, const QString& key) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    bool inMainGroup = false;
    for (const QString& line : QString::fromUtf8(file.readAll()).split('\n')) {
        if (line.startsWith('[')) inMainGroup = line.trimmed() == "[Desktop Entry]";
        // The first match in the main group wins. A missing file, a missing key and an empty value
        // all give an empty string.
        if (!inMainGroup || !line.startsWith(key + "=")) continue;
        QString value;
        const QString raw = line.mid(key.size() + 1).trimmed();
        for (int i = 0; i < raw.size(); ++i) {
            const QChar next = i + 1 < raw.size() ? raw[i + 1] : QChar();
            // The two literals pair up by index: s becomes a space, n a newline. A backslash at
            // the very end has no partner, so it is kept.
            const int known = raw[i] == '\\' ? QStringLiteral("s\\ntr").indexOf(next) : -1;
            if (known < 0) {
                value += raw[i];
                continue;
            }
            value += QStringLiteral(" \\\n\t\r")[known];
            ++i;
        }
        return value;
    }
    return {};
}

// The program an Exec value starts: its first word, with the entry's quoting undone.
QString programOf(const QString& exec) {
    QString word;
    bool quoted = false;
    for (int i = 0; i < exec.size(); ++i) {
        const QChar c = exec[i];
        if (quoted && c == '\\' && i + 1 < exec.size()) {
            word += exec[++i];
        } else if (c == '"') {
            quoted = !quoted;
        } else if (!quoted && (c == ' ' || c == '\t')) {
            // Blanks before the first word are skipped; the first blank after it ends the program.
            // The value "/opt/a b/run" --quiet, with its quotes, gives /opt/a b/run.
            if (!word.isEmpty()) break;
        } else {
            word += c;
        }
    }
    return word.replace(QLatin1String("%%"), QLatin1String("%"));
}

// An absolute path names the file; a bare name is looked for on the PATH.
bool isExecutable(const QString& program) {
    if (program.isEmpty()) return false;
    if (!program.contains('/')) return !QStandardPaths::findExecutable(program).isEmpty();
    const QFileInfo info(program);
    // Directories usually carry the execute bit too, so isFile is needed to rule them out.
    return info.isFile() && info.isExecutable();
}

}  // namespace

QString entryPath() { return Folders::config() + "/autostart/quorvane.desktop"; }

Status status() {
    const QString path = entryPath();
    if (!QFileInfo::exists(path)) return Status::notRegistered;
    // Hidden=true means the entry counts as deleted, so it is off even though the file exists.
    if (keyValue(path, "Hidden") == "true") return Status::notRegistered;
    const QString tryExec = keyValue(path, "TryExec");
    // TryExec holds a plain path or name without quoting, so it skips programOf.
    const QString program = tryExec.isEmpty() ? programOf(keyValue(path, "Exec")) : tryExec;
    return isExecutable(program) ? Status::enabled : Status::notFound;
}

QString logName(Status status) {
    switch (status) {
    case Status::enabled: return QStringLiteral("on");
    case Status::notRegistered: return QStringLiteral("off");
    case Status::notFound: return QStringLiteral("off (not found)");
    }
    // Reached only by a value that is none of the enumerators.
    return {};
}

std::optional<QString> registerBundle(const QString& bundlePath) {
    const auto keys = DesktopEntry::launchKeys(bundlePath + "/quorvane");
    if (!keys) return QStringLiteral("the bundle's path holds a control character");
    const QString path = entryPath();
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) return "couldn't make " + QFileInfo(path).absolutePath();
    // The whole file is replaced, so a Hidden=true left in an older entry goes away and the item
    // is on again.
    const QString text = "[Desktop Entry]\nType=Application\nName=Quorvane\nNoDisplay=true\n" + *keys;
    return Files::writeAtomically(path, text.toUtf8());
}

std::optional<QString> unregister() {
    // The same QFile object does the removal, so that its errorString describes that failure.
    QFile file(entryPath());
    if (!file.exists() || file.remove()) return std::nullopt;
    return file.errorString();
}

}  // namespace platform::LoginItem
