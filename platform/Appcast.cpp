/*
 * Picks the newest usable build out of an RSS update feed. newest() walks the document, readItem()
 * collects the fields of one item, and complete() decides whether that item may compete.
 */
#include "platform/Appcast.h"

#include <QXmlStreamReader>

namespace platform::Appcast {
namespace {

// The feed's own elements and attributes are those of the namespace such feeds have always used.
const QString sparkle = QStringLiteral("http://www.andymatuschak.org/xml-namespaces/sparkle");

// Missing or unreadable numbers arrive here as 0, so one test covers absent and malformed values.
bool complete(const AppcastItem& item) {
    return item.version > 0 && item.archive.isValid() && item.length > 0 && !item.signature.isEmpty();
}

void readEnclosure(QXmlStreamReader& xml, AppcastItem& item) {
    const auto attributes = xml.attributes();
    item.archive = QUrl(attributes.value("url").toString());
    item.length = attributes.value("length").toLongLong();
    item.signature = QByteArray::fromBase64(attributes.value(sparkle, "edSignature").toLatin1());
}

// Each branch must consume its element up to the end tag, or the loop would stop early and lose
// the fields that follow. Names are matched by namespace address, so the feed may use any prefix.
AppcastItem readItem(QXmlStreamReader& xml) {
    AppcastItem item;
    while (xml.readNextStartElement()) {
        const QString name = (xml.namespaceUri() == sparkle ? "sparkle:" : "") + xml.name().toString();
        if (name == "sparkle:version")
            item.version = xml.readElementText().trimmed().toLongLong();
        else if (name == "sparkle:shortVersionString")
            item.shortVersion = xml.readElementText().trimmed();
        else if (name == "sparkle:releaseNotesLink")
            item.releaseNotes = QUrl(xml.readElementText().trimmed());
        else if (name == "description")
            item.description = xml.readElementText().trimmed();
        else if (name == "enclosure") {
            // Reads only attributes and leaves the reader on the start tag, hence the skip after
            // it.
            readEnclosure(xml, item);
            xml.skipCurrentElement();
        } else
            xml.skipCurrentElement();
    }
    return item;
}

}  // namespace

Newest newest(const QByteArray& feed) {
    QXmlStreamReader xml(feed);
    if (!xml.readNextStartElement() || xml.name() != u"rss") return {std::nullopt, "not an RSS feed"};
    Newest found;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement() || xml.name() != u"item") continue;
        const AppcastItem item = readItem(xml);
        // Strictly greater, so the first of equal builds stays: 7, 9, 9 gives the first 9. An
        // incomplete item is passed over even if its number is higher.
        if (complete(item) && (!found.item || item.version > found.item->version)) found.item = item;
    }
    // Malformed XML anywhere refuses the whole feed, including an item already found.
    if (xml.hasError()) return {std::nullopt, xml.errorString()};
    return found;
}

}  // namespace platform::Appcast
