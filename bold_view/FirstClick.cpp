/*
 * Builds a row of buttons that acts as one segmented control, and paints the arrows of a pop-up
 * button. The row keeps its buttons in the order they were added, and a press is reported by that
 * position. Adding a segment, selecting one or changing the tint ends in restyling the whole row,
 * so corners and fill follow the current order, selection and tint.
 */
#include "bold_view/FirstClick.h"

#include <QHBoxLayout>
#include <QPainter>

FirstClickSegments::FirstClickSegments(Tracking tracking, QWidget* parent) : QWidget(parent), tracking_(tracking) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
}

void FirstClickSegments::addSegment(const QString& title, const QIcon& image, const QString& tooltip,
                                    const QString& accessibleName) {
    auto* button = new QPushButton(title, this);
    button->setFocusPolicy(Qt::TabFocus);
    button->setIcon(image);
    button->setToolTip(tooltip);
    button->setAccessibleName(accessibleName.isEmpty() ? title : accessibleName);
    button->setCheckable(tracking_ == Tracking::selectOne);
    button->setObjectName("segment");
    // Read before the button is stored, so it is the button's own place: 0 for the first, 1 for
    // the second.
    const int index = count();
    connect(button, &QPushButton::clicked, this, [this, index] {
        // The selection changes before the signal goes out, so a receiver that asks for the
        // selected segment gets the new one. Selecting from code emits nothing.
        if (tracking_ == Tracking::selectOne) setSelectedSegment(index);
        emit activated(index);
    });
    layout()->addWidget(button);
    segments_.push_back(button);
    // The segment that was last until now must lose its rounded right end.
    restyle();
}

void FirstClickSegments::setSelectedSegment(int index) {
    selected_ = index;
    // Every button is set, because a click on the checked one has just toggled it off. An index
    // outside the row, such as -1, leaves none checked.
    for (int i = 0; i < count(); ++i) segments_[i]->setChecked(i == index);
    restyle();
}

void FirstClickSegments::setSelectedTint(const QColor& tint) {
    tint_ = tint;
    restyle();
}

void FirstClickSegments::restyle() {
    // Rounded ends on the outer segments only; the selected one filled with the tint.
    for (int i = 0; i < count(); ++i) {
        const QString left = i == 0 ? "6px" : "0px";
        const QString right = i == count() - 1 ? "6px" : "0px";
        QString sheet = QString(
                            "QPushButton { border-top-left-radius: %1; border-bottom-left-radius: %1;"
                            " border-top-right-radius: %2; border-bottom-right-radius: %2; }")
                            .arg(left, right);
        if (i == selected_ && tint_.isValid())
            // The keyboard's ring on the tint is white, or it would vanish into it.
            sheet += QString(
                         "QPushButton { background: %1; color: white; border-color: %1; }"
                         " QPushButton:focus { border: 2px solid white; padding: 2px 7px; }")
                         .arg(tint_.name());
        segments_[i]->setStyleSheet(sheet);
    }
}

void FirstClickPopUp::paintEvent(QPaintEvent* event) {
    QComboBox::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(palette().color(QPalette::Text), 1.3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    const QPointF c(width() - 11.0, height() / 2.0);
    painter.drawPolyline(QPolygonF{c + QPointF(-2.5, -1.5), c + QPointF(0, -4), c + QPointF(2.5, -1.5)});
    painter.drawPolyline(QPolygonF{c + QPointF(-2.5, 1.5), c + QPointF(0, 4), c + QPointF(2.5, 1.5)});
}
