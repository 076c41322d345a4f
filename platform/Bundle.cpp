#include "platform/Bundle.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <filesystem>

#include "platform/LogCategory.h"
#include "platform/Trash.h"

namespace platform {
namespace {

bool isBundle(const QString& dir) { return !dir.isEmpty() && QFileInfo::exists(dir + "/Info.json"); }

// Moves each voice file of the bundle at from that the bundle at to lacks into to's; one that
// cannot move is logged and stays.
void keepVoiceFiles(const QString& from, const QString& to) {
    const QString voice = QStringLiteral("/Resources/Voice");
    for (const QFileInfo& file : QDir(from + voice).entryInfoList(QDir::Files | QDir::Hidden | QDir::System)) {
        const QString moved = to + voice + "/" + file.fileName();
        if (QFileInfo::exists(moved) || QFileInfo(moved).isSymLink()) continue;
        std::error_code error;
        std::filesystem::create_directories((to + voice).toStdString(), error);
        if (!error) std::filesystem::rename(file.filePath().toStdString(), moved.toStdString(), error);
        if (error) {
            qCWarning(lcPlatform, "bundle: couldn't move the voice file %s into %s (%s)", qPrintable(file.filePath()),
                      qPrintable(to), error.message().c_str());
        }
    }
}

}  // namespace

QString Bundle::path() {
    const QString fromEnv = qEnvironmentVariable("QUORVANE_BUNDLE");
    if (isBundle(fromEnv)) return fromEnv;
    // Qt knows the executable's folder only once the application object exists; before that, the
    // environment variable alone can give a bundle.
    const QString exeDir = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QString();
    return isBundle(exeDir) ? exeDir : QString();
}

QString Bundle::resourcesPath() {
    const QString bundle = path();
    return bundle.isEmpty() ? QString() : bundle + "/Resources";
}

QJsonValue Bundle::info(const QString& key) { return info(path(), key); }

QJsonValue Bundle::info(const QString& bundle, const QString& key) {
    if (bundle.isEmpty()) return QJsonValue(QJsonValue::Undefined);
    QFile file(bundle + "/Info.json");
    if (!file.open(QIODevice::ReadOnly)) return QJsonValue(QJsonValue::Undefined);
    // Text that fails to parse gives an empty object, so the result is undefined, as for a missing
    // key.
    return QJsonDocument::fromJson(file.readAll()).object().value(key);
}

QString Bundle::resource(const QString& name, const QString& type) {
    const QString dir = resourcesPath();
    if (dir.isEmpty()) return {};
    // An empty type drops the dot too: "voices" with no type looks for Resources/voices.
    const QString file = dir + "/" + name + (type.isEmpty() ? QString() : "." + type);
    return QFileInfo::exists(file) ? file : QString();
}

std::optional<QString> Bundle::replace(const QString& staged, const QString& target, const QString& aside) {
    keepVoiceFiles(target, staged);
    const auto error = Trash::replace(staged, target, aside);
    if (error) keepVoiceFiles(staged, target);
    return error;
}

}  // namespace platform
