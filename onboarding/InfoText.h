#pragma once
// Pieces the information windows share: secondary text, dividers and the product's address.
#include <QFrame>
#include <QLabel>
#include <QString>

namespace InfoText {

// "https://" and the product's web host, a setting of the build.
QString webSite();
// Wrapping text in the secondary style.
QLabel* secondary(const QString& text);
// Wrapping text the reader can select.
QLabel* selectable(const QString& text);
QFrame* divider();

}  // namespace InfoText
