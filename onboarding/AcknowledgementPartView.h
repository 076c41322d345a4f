#pragma once
// One component as a row that opens to show its notice texts and closes again.
#include <QAbstractButton>
#include <QWidget>

#include "onboarding/AcknowledgementPart.h"

// The row's button: a chevron, the name, and the licence shortened in the middle when it must be.
class AcknowledgementRowButton : public QAbstractButton {
    Q_OBJECT
public:
    AcknowledgementRowButton(const AcknowledgementPart& part, QWidget* parent);

    bool isOpen() const { return open_; }
    void setOpen(bool open);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    const AcknowledgementPart& part_;
    bool open_ = false;
};

class AcknowledgementPartView : public QWidget {
    Q_OBJECT
public:
    AcknowledgementPartView(AcknowledgementPart part, QWidget* parent = nullptr);

    const AcknowledgementPart& part() const { return part_; }
    bool open() const { return button_->isOpen(); }
    AcknowledgementRowButton* button() const { return button_; }

private:
    void toggle();

    AcknowledgementPart part_;
    AcknowledgementRowButton* button_;
    QWidget* notices_ = nullptr;
};
