#pragma once
// The application bundle: Quorvane.app with Info.json and Resources/.
#include <QJsonValue>
#include <QString>
#include <optional>

namespace platform {

struct Bundle {
    // The bundle folder: $QUORVANE_BUNDLE when set, else the folder of the executable
    // when it holds Info.json; empty when neither is a bundle.
    static QString path();
    static QString resourcesPath();
    // A value of Info.json; undefined when the file or the key is missing.
    static QJsonValue info(const QString& key);
    // A value of the Info.json of the bundle at bundlePath, likewise.
    static QJsonValue info(const QString& bundlePath, const QString& key);
    // Resources/<name>.<type> when that file exists, else empty.
    static QString resource(const QString& name, const QString& type);
    // Puts the bundle staged at target, as an install or an update does: each file in the old
    // copy's Resources/Voice/ that the new one lacks moves into it (a voice the person put there
    // stays), and the old copy goes to the trash (Trash::replace). When the new copy cannot take
    // its place, the voice files go back into the old one. None on success, else what went wrong.
    static std::optional<QString> replace(const QString& staged, const QString& target, const QString& aside);
};

}  // namespace platform
