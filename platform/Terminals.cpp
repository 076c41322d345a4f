#include "platform/Terminals.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

namespace platform::Terminals {
namespace {

// Window classes and executable names, lower case.
const QSet<QString>& knownNames() {
    static const QSet<QString> names = {
        "xterm",
        "uxterm",
        "lxterm",
        "koi8rxterm",
        "gnome-terminal",
        "gnome-terminal-server",
        "org.gnome.terminal",
        "kgx",
        "org.gnome.console",
        "ptyxis",
        "konsole",
        "yakuake",
        "xfce4-terminal",
        "mate-terminal",
        "lxterminal",
        "qterminal",
        "terminator",
        "tilix",
        "com.gexperts.tilix",
        "alacritty",
        "kitty",
        "urxvt",
        "rxvt",
        "st",
        "st-256color",
        "terminology",
        "foot",
        "footclient",
        "wezterm",
        "wezterm-gui",
        "org.wezfurlong.wezterm",
        "sakura",
        "guake",
        "tilda",
        "cool-retro-term",
        "eterm",
        "aterm",
        "deepin-terminal",
        "ghostty",
        "com.mitchellh.ghostty",
    };
    return names;
}

// An unreadable link gives an empty name, which is not in the set. For a script the link leads to
// its interpreter.
QString executableName(qint64 pid) {
    return QFileInfo(QFileInfo(QString("/proc/%1/exe").arg(pid)).symLinkTarget()).fileName();
}

// The master side of a pseudo-terminal is opened through /dev/ptmx.
bool holdsPseudoTerminal(qint64 pid) {
    const QString fds = QString("/proc/%1/fd").arg(pid);
    // System is needed because links to devices, sockets and pipes are not listed as plain files.
    // A folder that cannot be read lists nothing and so counts as no.
    for (const QString& fd : QDir(fds).entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot)) {
        const QString target = QFileInfo(fds + "/" + fd).symLinkTarget();
        if (target == "/dev/ptmx" || target == "/dev/pts/ptmx") return true;
    }
    return false;
}

}  // namespace

bool isTerminal(const RunningApplication& app) {
    if (knownNames().contains(app.localizedName.toLower())) return true;
    if (app.pid <= 0) return false;
    return knownNames().contains(executableName(app.pid).toLower()) || holdsPseudoTerminal(app.pid);
}

}  // namespace platform::Terminals
