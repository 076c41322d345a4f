#pragma once
// A one-line label that gives up the end of its text ("…") when it is too narrow for it.
#include <QLabel>

namespace platform {

class TailLabel : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;
    QSize minimumSizeHint() const override { return {0, QLabel::minimumSizeHint().height()}; }
    // The text as drawn at the current width.
    QString shownText() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace platform
