// Links from other programs ("quorvane://speak?text=…") and the three D-Bus services (read aloud,
// Bold view, follow along on a text).
#include <QHash>
#include <QRegularExpression>
#include <QStringList>

#include "app/AppDelegate.h"
#include "app/DebugSnapshot.h"
#include "app/Windows.h"
#include "bold_view/BoldPanel.h"
#include "reading/Log.h"
#include "reading/Prefs.h"

namespace {

// Percent-decoded as UTF-8; a broken escape stays as it was written.
QString decoded(const QString& part) { return QString::fromUtf8(QByteArray::fromPercentEncoding(part.toUtf8())); }

// The value of the first query item with exactly this name; none when there is no such item
// or it has no "=".
std::optional<QString> queryValue(const QUrl& url, const QString& name) {
    // A link ending in a bare "?" still passes this test: the split then gives one empty item,
    // whose empty key matches none of the names asked for.
    if (!url.hasQuery()) return std::nullopt;
    // The query is split while still percent-encoded, so that an encoded "&" or "=" inside a value
    // isn't taken for a separator: "text=a%26b&tab=x" gives two items, and the first value decodes
    // to "a&b". A plus sign stays a plus sign.
    const QStringList items = url.query(QUrl::FullyEncoded).split('&');
    for (const QString& item : items) {
        // Without "=" this is -1, and left(-1) gives the whole item, so a bare "text" still has
        // the key "text" and reaches the test below.
        const qsizetype equals = item.indexOf('=');
        const QString key = decoded(item.left(equals));
        if (key != name) continue;
        // The first item of that name decides: "text&text=hi" gives none, while "text=" gives an
        // empty string, which callers take as a text.
        if (equals < 0) return std::nullopt;
        return decoded(item.mid(equals + 1));
    }
    return std::nullopt;
}

// The host with its letter case: QUrl lowers it, and a command differing only in case is no command.
QString hostAsWritten(const QString& link) {
    // Captures what stands between "://" and the next "/", "?" or "#". A link without the two
    // slashes, such as "quorvane:stop", doesn't match, so its host is empty and handle() does
    // nothing more.
    static const QRegularExpression authority(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*://([^/?#]*)"));
    const QRegularExpressionMatch match = authority.match(link);
    if (!match.hasMatch()) return {};
    QString host = match.captured(1);
    // Without "@" lastIndexOf gives -1, so mid(0) keeps the whole host.
    host = host.mid(host.lastIndexOf('@') + 1);                   // user information
    host.remove(QRegularExpression(QStringLiteral(":[0-9]*$")));  // port
    return decoded(host);
}

// A part of a link as the log shows it: cut to 100 characters, and every control, format or line
// separator character written as its code, so that one link adds one short line of plain text.
QString forLog(const QString& part) {
    constexpr qsizetype most = 100;
    QString shown;
    // Counts characters of the link, not of the result: an escape such as "\x0a" counts as one and
    // so does a surrogate pair, so the text shown can be longer than 100 characters.
    qsizetype n = 0;
    for (auto it = part.cbegin(); it != part.cend(); ++it, ++n) {
        // Tested before the character is added: a part of exactly 100 characters stays whole, one
        // of 101 gets the ellipsis.
        if (n == most) return shown + "…";
        const QChar c = *it;
        const QChar::Category category = c.category();
        if (category == QChar::Other_Control || category == QChar::Other_Format || category == QChar::Separator_Line ||
            category == QChar::Separator_Paragraph)
            shown += c.unicode() < 0x100 ? QString("\\x%1").arg(uint(c.unicode()), 2, 16, QChar('0'))
                                         : QString("\\u%1").arg(uint(c.unicode()), 4, 16, QChar('0'));
        else if (c.isHighSurrogate() && it + 1 != part.cend())
            shown += QString(c) + *++it;
        else
            shown += c;
    }
    return shown;
}

bool debugSnapshots() { return Prefs::debugSnapshots(); }

}  // namespace

// Links that come before launched_ is set are added to waitingLinks_ in their order, behind those
// already there. After launch each one is handled at once.
void AppDelegate::openURLs(const QStringList& links) {
    if (!launched_) {
        waitingLinks_ += links;
        return;
    }
    for (const QString& link : links) handle(link);
}

void AppDelegate::handle(const QString& link) {
    const QUrl url(link);
    if (url.scheme() != "quorvane") {
        Log::write("link ignored, not a quorvane: link: " + forLog(link));
        return;
    }
    const QString host = hostAsWritten(link);
    // For a link of this scheme the log gets the host alone, so the text a "speak" link carries
    // isn't written to it here.
    Log::write("link " + forLog(host));
    if (host.isEmpty()) return;
    // value() gives an empty Command for an unknown host, which tests as false: an unknown command
    // ends here with the log line as its only trace.
    Command command = commands().value(host);
    // Looked up only when the ordinary table has no such command, so an entry there can't replace
    // an ordinary one.
    if (!command && debugSnapshots()) command = debugCommands().value(host);
    if (command) command(*this, url);
}

const QHash<QString, AppDelegate::Command>& AppDelegate::commands() {
    // Built at the first call and kept. The entries hold no AppDelegate: handle() passes it in at
    // each call. Commands that work on the selection pass {} for "nothing", so withSelection()
    // shows its usual hint when nothing is selected.
    static const QHash<QString, Command> table{
        {"read-selection",
         [](AppDelegate& d, const QUrl&) { d.withSelection({}, [&d](const QString& t) { d.read(t, std::nullopt); }); }},
        {"read-clipboard",
         [](AppDelegate& d, const QUrl&) { d.clipboardText([&d](const QString& t) { d.readAtPointer(t); }); }},
        {"speak",
         [](AppDelegate& d, const QUrl& url) {
             // Without "text=" the link does nothing, as there is no fallback to the selection
             // here.
             if (const std::optional<QString> text = queryValue(url, "text")) d.readAtPointer(*text);
         }},
        // Without a text, the selection.
        {"bold",
         [](AppDelegate& d, const QUrl& url) {
             // Only a missing value falls back to the selection: "bold?text=" counts as a text,
             // though an empty one.
             if (const std::optional<QString> text = queryValue(url, "text"))
                 d.showBold(*text);
             else
                 d.withSelection({}, [&d](const QString& t) { d.showBold(t); });
         }},
        {"follow",
         [](AppDelegate& d, const QUrl& url) {
             // No sentence is named in either case, so begin() takes the starting sentence from
             // history_.
             if (const std::optional<QString> text = queryValue(url, "text"))
                 d.follow(*text, std::nullopt);
             else
                 d.withSelection({}, [&d](const QString& t) { d.follow(t, std::nullopt); });
         }},
        {"continue", [](AppDelegate& d, const QUrl&) { d.continueShortcut(); }},
        {"pause", [](AppDelegate& d, const QUrl&) { d.engine_.pauseOrResume(); }},
        {"stop", [](AppDelegate& d, const QUrl&) { d.stopReading(); }},
        {"back", [](AppDelegate& d, const QUrl&) { d.back(); }},
        {"forward", [](AppDelegate& d, const QUrl&) { d.forward(); }},
        {"settings",
         [](AppDelegate& d, const QUrl& url) { d.services_.windows->showSettings(queryValue(url, "tab")); }},
        {"welcome", [](AppDelegate& d, const QUrl&) { d.services_.windows->showWelcome(); }},
        {"whats-new", [](AppDelegate& d, const QUrl&) { d.services_.windows->showWhatsNew(); }},
    };
    return table;
}

const QHash<QString, AppDelegate::Command>& AppDelegate::debugCommands() {
    static const QHash<QString, Command> table{
        {"put-away-voice", [](AppDelegate& d, const QUrl&) { d.engine_.putAway("test link"); }},
        {"close-windows",
         [](AppDelegate& d, const QUrl&) {
             d.services_.windows->close();
             // A panel in use by a Follow along stays open. panel_ may still be null, so it is
             // tested before it is asked anything.
             if (d.activity_ != Activity::following && d.panel_ && d.panel_->isShown()) d.panel_->dismiss();
         }},
        {"snapshot",
         [](AppDelegate&, const QUrl& url) {
             // Three cases: no "appearance" passes none, "dark" passes true, and any other value
             // passes false.
             const std::optional<QString> appearance = queryValue(url, "appearance");
             DebugSnapshot::save(queryValue(url, "name").value_or("shot"),
                                 appearance ? std::optional(*appearance == "dark") : std::nullopt);
         }},
    };
    return table;
}

void AppDelegate::readAloudService(const QString& text) {
    // Set before the read is asked for, since start() takes nextSource_ and clears it; set
    // afterwards, it would go to the next read instead.
    nextSource_ = ReadingHistory::frontSource();
    if (!text.isEmpty()) readAtPointer(text);
}

void AppDelegate::boldViewService(const QString& text) {
    // In Bold view open() keeps this source as boldSource_, for a Follow along started later from
    // the panel.
    nextSource_ = ReadingHistory::frontSource();
    if (!text.isEmpty()) showBold(text);
}

void AppDelegate::followAlongService(const QString& text) {
    nextSource_ = ReadingHistory::frontSource();
    if (!text.isEmpty()) follow(text, std::nullopt);
}
