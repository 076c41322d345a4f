#include "onboarding/ReleaseNote.h"

#include <QFile>
#include <QRegularExpression>

#include "platform/Unicode.h"

namespace {

using platform::Unicode;

// Every line-break character ends a line, so "\r\n" leaves an empty line between.
QStringList lines(const QString& text) {
    static const QRegularExpression breaks(QStringLiteral("[\\n\\r\\x{0B}\\x{0C}\\x{85}\\x{2028}\\x{2029}]"));
    return text.split(breaks);
}

void finish(QList<ReleaseNote>& notes, const ReleaseNote& note) {
    if (!note.version.isEmpty() && !note.items.isEmpty()) notes.append(note);
}

// "1.4 (12 May 2025)": the version before the first "(", the date up to the last ")".
ReleaseNote heading(const QString& text) {
    const qsizetype open = text.indexOf('(');
    const qsizetype close = text.lastIndexOf(')');
    if (open >= 0 && close > open)
        return {Unicode::trimSpacesAndTabs(text.left(open)).toString(), text.mid(open + 1, close - open - 1), {}};
    return {Unicode::trimSpacesAndTabs(text).toString(), QString(), {}};
}

}  // namespace

QList<ReleaseNote> ReleaseNote::parse(const QString& text) {
    QList<ReleaseNote> notes;
    ReleaseNote current;
    for (const QString& raw : lines(text)) {
        const QString line = Unicode::trimSpacesAndTabs(raw).toString();
        if (line.startsWith(QStringLiteral("## "))) {
            finish(notes, current);
            current = heading(line.mid(3));
        } else if (line.startsWith(QStringLiteral("- ")) && !current.version.isEmpty()) {
            current.items.append(line.mid(2));
        }
    }
    finish(notes, current);
    return notes;
}

QList<ReleaseNote> ReleaseNote::load(const QString& bundlePath) {
    QFile file(bundlePath + "/Resources/WhatsNew.md");
    if (!file.open(QIODevice::ReadOnly)) return {};
    return parse(QString::fromUtf8(file.readAll()));
}
