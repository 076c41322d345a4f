#pragma once
// The update feed: an RSS document whose items describe the released builds.
#include <QByteArray>
#include <QString>
#include <QUrl>
#include <optional>

namespace platform {

struct AppcastItem {
    qint64 version = 0;    // the build number ("CFBundleVersion")
    QString shortVersion;  // what people read ("CFBundleShortVersionString")
    QString description;   // the release notes, when the feed carries them
    QUrl releaseNotes;     // where the release notes are, when it names a page
    QUrl archive;          // the zip of Quorvane.app
    qint64 length = 0;     // the archive's size in bytes
    QByteArray signature;  // the Ed25519 signature of the archive
};

namespace Appcast {

// The item with the highest build number; none when the feed holds no complete item. A text that
// is not an RSS document is an error.
struct Newest {
    std::optional<AppcastItem> item;
    QString error;
};
Newest newest(const QByteArray& feed);

}  // namespace Appcast
}  // namespace platform
