/*
 * Makes small styled widgets for the information windows; each is returned without a parent, so
 * the layout or widget it is added to takes it over.
 */
#include "onboarding/InfoText.h"

namespace InfoText {

// The compiler joins the two literals, so the macro must itself be a quoted string.
QString webSite() { return QStringLiteral("https://" QUORVANE_WEB_HOST); }

QLabel* secondary(const QString& text) {
    auto* label = new QLabel(text);
    label->setWordWrap(true);
    label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

QLabel* selectable(const QString& text) {
    auto* label = new QLabel(text);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    return label;
}

QFrame* divider() {
    auto* line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setForegroundRole(QPalette::Mid);
    return line;
}

}  // namespace InfoText
