#pragma once
// One version's entry in the release notes the bundle carries ("WhatsNew.md").
#include <QList>
#include <QString>
#include <QStringList>

struct ReleaseNote {
    QString version;
    QString date;
    QStringList items;

    const QString& id() const { return version; }
    bool operator==(const ReleaseNote&) const = default;

    // The notes of a release-notes text, in file order: "## version (date)" headings, "- item" lines.
    static QList<ReleaseNote> parse(const QString& text);
    // The notes of the bundle's "WhatsNew.md"; empty when it is missing or unreadable.
    static QList<ReleaseNote> load(const QString& bundlePath);
};
