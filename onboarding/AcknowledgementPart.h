#pragma once
// One open-source component the application is built with, from the bundle's "Acknowledgements.json".
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

struct AcknowledgementPart {
    QString name;
    QString license;
    QStringList notices;

    const QString& id() const { return name; }
    bool operator==(const AcknowledgementPart&) const = default;

    // The parts of a notices file: a JSON array of {"name", "license", "notices"}. Any element that
    // does not decode makes the whole list empty.
    static QList<AcknowledgementPart> decode(const QByteArray& json);
    // The parts of the bundle's notices file; empty when it is missing, unreadable or does not decode.
    static QList<AcknowledgementPart> load(const QString& bundlePath);
};
