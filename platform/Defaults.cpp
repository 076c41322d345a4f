#include "platform/Defaults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>

#include "platform/Files.h"
#include "platform/Folders.h"
#include "platform/LogCategory.h"

namespace platform {
namespace {

// Byte values are kept as {"@data": base64} so they read back as data, not text.
const QString kDataTag = QStringLiteral("@data");

QJsonValue encode(const QVariant& v) {
    switch (v.typeId()) {
    case QMetaType::Bool: return v.toBool();
    case QMetaType::QString: return v.toString();
    case QMetaType::QByteArray: return QJsonObject{{kDataTag, QString::fromLatin1(v.toByteArray().toBase64())}};
    case QMetaType::QVariantMap: {
        QJsonObject o;
        const QVariantMap map = v.toMap();
        for (auto it = map.begin(); it != map.end(); ++it) o.insert(it.key(), encode(it.value()));
        return o;
    }
    case QMetaType::QVariantList: {
        QJsonArray a;
        for (const QVariant& item : v.toList()) a.append(encode(item));
        return a;
    }
    default:
        // Integers and floating-point values all end up here as a JSON number. A type with no
        // conversion to double becomes null, which decode turns into an invalid variant.
        if (v.canConvert<double>()) return v.toDouble();
        return QJsonValue(QJsonValue::Null);
    }
}

QVariant decode(const QJsonValue& j) {
    switch (j.type()) {
    case QJsonValue::Bool: return j.toBool();
    case QJsonValue::String: return j.toString();
    case QJsonValue::Double: {
        const double d = j.toDouble();
        // JSON has a single number type, so whole values come back as integers: a stored 3.0 reads
        // as 3, while 2.5 stays a double. The bound lies below 2^53, where doubles still hold
        // whole numbers exactly and the cast cannot overflow.
        if (std::floor(d) == d && std::fabs(d) < 9.0e15) return static_cast<qlonglong>(d);
        return d;
    }
    case QJsonValue::Object: {
        const QJsonObject o = j.toObject();
        // The tag counts only as the sole member and with a string value; an object with further
        // keys stays a map.
        if (o.size() == 1 && o.contains(kDataTag) && o.value(kDataTag).isString())
            return QByteArray::fromBase64(o.value(kDataTag).toString().toLatin1());
        QVariantMap map;
        for (auto it = o.begin(); it != o.end(); ++it) map.insert(it.key(), decode(it.value()));
        return map;
    }
    case QJsonValue::Array: {
        QVariantList list;
        for (const QJsonValue& item : j.toArray()) list.append(decode(item));
        return list;
    }
    default: return {};
    }
}

bool isNumber(const QVariant& v) {
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong: return true;
    default: return false;
    }
}

}  // namespace

Defaults& Defaults::shared() {
    static Defaults* store = new Defaults(Folders::config() + "/Quorvane/preferences.json");
    return *store;
}

Defaults::Defaults(QString file) : file_(std::move(file)) { load(); }

void Defaults::load() {
    QFile f(file_);
    // A missing file is the normal first run: unreadable_ stays false and the first save has
    // nothing to move aside.
    if (!f.exists()) return;
    if (!f.open(QIODevice::ReadOnly)) {
        keepUnreadable(f.errorString());
        return;
    }
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(f.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) {
        keepUnreadable(error.error != QJsonParseError::NoError ? error.errorString() : "not an object");
        return;
    }
    const QJsonObject o = doc.object();
    for (auto it = o.begin(); it != o.end(); ++it) stored_.insert(it.key(), decode(it.value()));
}

void Defaults::keepUnreadable(const QString& why) {
    unreadable_ = wasUnreadable_ = true;
    qCWarning(lcPlatform, "defaults: %s is unreadable (%s); starting from defaults", qPrintable(file_),
              qPrintable(why));
}

// An unreadable file may still hold settings someone can recover: it moves aside first, and
// nothing is written while it cannot.
std::optional<QString> Defaults::save() {
    if (unreadable_) {
        const QString aside = Files::moveAside(file_);
        if (aside.isEmpty()) return QStringLiteral("the unreadable file could not be moved aside");
        qCWarning(lcPlatform, "defaults: the unreadable %s is kept as %s", qPrintable(file_), qPrintable(aside));
        unreadable_ = false;
    }
    QJsonObject o;
    for (auto it = stored_.begin(); it != stored_.end(); ++it) o.insert(it.key(), encode(it.value()));
    QDir().mkpath(QFileInfo(file_).absolutePath());
    return Files::writeAtomically(file_, QJsonDocument(o).toJson(QJsonDocument::Indented));
}

void Defaults::changedAndSaved(const QString& key, const std::optional<QString>& failure) {
    if (failure) {
        qCWarning(lcPlatform, "defaults: could not write %s (%s); it keeps the settings it held", qPrintable(file_),
                  qPrintable(*failure));
        emit saveFailed();
    }
    emit changed(key);
}

void Defaults::registerDefaults(const QVariantMap& values) {
    std::lock_guard lock(mutex_);
    // Values merge key by key, a later registration replacing an earlier one; no changed signal is
    // sent.
    for (auto it = values.begin(); it != values.end(); ++it) registered_.insert(it.key(), it.value());
}

QVariant Defaults::value(const QString& key) const {
    // The mutex is not recursive, so the typed reads below call this without holding it.
    std::lock_guard lock(mutex_);
    auto it = stored_.constFind(key);
    if (it != stored_.constEnd()) return *it;
    return registered_.value(key);
}

bool Defaults::isStored(const QString& key) const {
    std::lock_guard lock(mutex_);
    return stored_.contains(key);
}

std::optional<bool> Defaults::boolean(const QString& key) const {
    const QVariant v = value(key);
    // A stored value of another type still hides the registered default: with the text "1" stored
    // over a registered true, the result is empty, not true.
    if (v.typeId() != QMetaType::Bool) return std::nullopt;
    return v.toBool();
}

std::optional<double> Defaults::number(const QString& key) const {
    const QVariant v = value(key);
    if (!isNumber(v)) return std::nullopt;
    return v.toDouble();
}

std::optional<QString> Defaults::text(const QString& key) const {
    const QVariant v = value(key);
    if (v.typeId() != QMetaType::QString) return std::nullopt;
    return v.toString();
}

std::optional<QByteArray> Defaults::data(const QString& key) const {
    const QVariant v = value(key);
    if (v.typeId() != QMetaType::QByteArray) return std::nullopt;
    return v.toByteArray();
}

std::optional<QVariantMap> Defaults::dictionary(const QString& key) const {
    const QVariant v = value(key);
    if (v.typeId() != QMetaType::QVariantMap) return std::nullopt;
    return v.toMap();
}

void Defaults::set(const QString& key, const QVariant& value) {
    if (!value.isValid()) {
        remove(key);
        return;
    }
    std::optional<QString> failure;
    {
        std::lock_guard lock(mutex_);
        stored_.insert(key, value);
        failure = save();
    }
    changedAndSaved(key, failure);
}

void Defaults::remove(const QString& key) {
    std::optional<QString> failure;
    {
        std::lock_guard lock(mutex_);
        if (!stored_.remove(key)) return;
        failure = save();
    }
    changedAndSaved(key, failure);
}

}  // namespace platform
