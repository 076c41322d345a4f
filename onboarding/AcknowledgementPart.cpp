/*
 * Turns the bundle's JSON of open-source notices into a list of parts. load reads the file and
 * hands its bytes to decode, which checks the document and passes its elements through part and
 * strings. A failure at any step travels up and ends as an empty list, so a caller gets either
 * every part or none.
 */
#include "onboarding/AcknowledgementPart.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <optional>

namespace {

std::optional<QStringList> strings(const QJsonValue& value) {
    if (!value.isArray()) return std::nullopt;
    QStringList texts;
    for (const QJsonValue& element : value.toArray()) {
        if (!element.isString()) return std::nullopt;
        texts.append(element.toString());
    }
    return texts;
}

std::optional<AcknowledgementPart> part(const QJsonValue& value) {
    // toObject gives an empty object for any other kind of value, so the lookups can come before
    // the isObject check.
    const QJsonObject object = value.toObject();
    const auto notices = strings(object.value("notices"));
    if (!value.isObject() || !object.value("name").isString() || !object.value("license").isString() || !notices)
        return std::nullopt;
    return AcknowledgementPart{object.value("name").toString(), object.value("license").toString(), *notices};
}

}  // namespace

QList<AcknowledgementPart> AcknowledgementPart::decode(const QByteArray& json) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray()) return {};
    QList<AcknowledgementPart> parts;
    for (const QJsonValue& element : document.array()) {
        const auto decoded = part(element);
        if (!decoded) return {};
        parts.append(*decoded);
    }
    return parts;
}

QList<AcknowledgementPart> AcknowledgementPart::load(const QString& bundlePath) {
    QFile file(bundlePath + "/Resources/Acknowledgements.json");
    if (!file.open(QIODevice::ReadOnly)) return {};
    return decode(file.readAll());
}
