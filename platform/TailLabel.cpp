/*
 * Paints the label's text itself, cut to the current width with an ellipsis, while text() keeps
 * the whole string.
 */
#include "platform/TailLabel.h"

#include <QPainter>

namespace platform {

QString TailLabel::shownText() const { return fontMetrics().elidedText(text(), Qt::ElideRight, width()); }

void TailLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, shownText());
}

}  // namespace platform
