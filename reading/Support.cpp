/*
 * Supplies the version text from the bundle's info, or 0.1 when that holds no string, and the
 * privacy page's URL.
 */
#include "reading/Support.h"

#include "platform/Bundle.h"

namespace Support {

QString version() {
    const QJsonValue v = platform::Bundle::info("CFBundleShortVersionString");
    return v.isString() ? v.toString() : QStringLiteral("0.1");
}

const QUrl& privacyURL() {
    static const QUrl url(QStringLiteral("https://" QUORVANE_WEB_HOST "/privacy.html"));
    return url;
}

}  // namespace Support
