#include "platform/Appcast.h"

#include <QXmlStreamReader>

namespace platform::Appcast {
namespace {

bool complete(const AppcastItem& item) {
    return item.version > 0 && item.archive.isValid() && item.length > 0 && !item.signature.isEmpty();
}

void readEnclosure(QXmlStreamReader& xml, AppcastItem& item) {
    const auto attributes = xml.attributes();
    item.archive = QUrl(attributes.value("url").toString());
    item.length = attributes.value("length").toLongLong();
    item.signature = QByteArray::fromBase64(attributes.value("sparkle:edSignature").toLatin1());
}

AppcastItem readItem(QXmlStreamReader& xml) {
    AppcastItem item;
    while (xml.readNextStartElement()) {
        const QStringView name = xml.qualifiedName();
        if (name == u"sparkle:version") item.version = xml.readElementText().trimmed().toLongLong();
        else if (name == u"sparkle:shortVersionString") item.shortVersion = xml.readElementText().trimmed();
        else if (name == u"sparkle:releaseNotesLink") item.releaseNotes = QUrl(xml.readElementText().trimmed());
        else if (name == u"description") item.description = xml.readElementText().trimmed();
        else if (name == u"enclosure") {
            readEnclosure(xml, item);
            xml.skipCurrentElement();
        } else xml.skipCurrentElement();
    }
    return item;
}

}  // namespace

Newest newest(const QByteArray& feed) {
    QXmlStreamReader xml(feed);
    xml.setNamespaceProcessing(false);
    if (!xml.readNextStartElement() || xml.name() != u"rss") return {std::nullopt, "not an RSS feed"};
    Newest found;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement() || xml.name() != u"item") continue;
        const AppcastItem item = readItem(xml);
        if (complete(item) && (!found.item || item.version > found.item->version)) found.item = item;
    }
    if (xml.hasError()) return {std::nullopt, xml.errorString()};
    return found;
}

}  // namespace platform::Appcast
