#pragma once
// The application's version text and the address of its privacy page.
#include <QString>
#include <QUrl>

namespace Support {

QString version();
const QUrl& privacyURL();

}  // namespace Support
