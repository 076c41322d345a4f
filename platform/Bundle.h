#pragma once
// The application bundle: Quorvane.app with Info.json and Resources/.
#include <QJsonValue>
#include <QString>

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
    // Moves each file in Resources/Voice/ of the bundle at from that the bundle at to lacks into
    // to's, so a voice the person put into a copy stays with the copy that replaces it; false,
    // with a log line, when one could not move.
    static bool keepVoiceFiles(const QString& from, const QString& to);
};

}  // namespace platform
