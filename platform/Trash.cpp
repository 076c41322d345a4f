#include "platform/Trash.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <filesystem>

#include "platform/Files.h"
#include "platform/Folders.h"
#include "platform/LogCategory.h"

namespace platform::Trash {
namespace {

namespace fs = std::filesystem;

// Takes back what the trash holds at pathInTrash, with its record of where it came from.
bool putBack(const QString& pathInTrash, const QString& target) {
    std::error_code error;
    fs::rename(pathInTrash.toStdString(), target.toStdString(), error);
    if (error) return false;
    const QString name = QFileInfo(pathInTrash).fileName();
    QFile::remove(QFileInfo(pathInTrash).absolutePath() + "/../info/" + name + ".trashinfo");
    return true;
}

}  // namespace

bool moveToTrash(const QString& path, QString* pathInTrash) {
    // The home trash lives in the data folder, which Qt does not make when it is missing.
    QDir().mkpath(Folders::applicationSupport());
    return QFile::moveToTrash(path, pathInTrash);
}

std::optional<QString> replace(const QString& staged, const QString& target, const QString& aside) {
    QString trashed;
    if (!Files::exists(target) || !moveToTrash(target, &trashed)) {
        if (Files::exists(target))
            qCWarning(lcPlatform, "trash: couldn't move %s to the trash, so it is replaced for good",
                      qPrintable(target));
        return Files::replace(staged, target, aside);
    }
    std::error_code error;
    fs::rename(staged.toStdString(), target.toStdString(), error);
    if (!error) return std::nullopt;
    if (!putBack(trashed, target))
        qCWarning(lcPlatform, "trash: couldn't put %s back from the trash (%s)", qPrintable(target),
                  qPrintable(trashed));
    return QString::fromStdString(error.message());
}

}  // namespace platform::Trash
