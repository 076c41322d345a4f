#pragma once
// The components the application is built with, each a row that opens to its notices.
#include <QList>
#include <QScrollArea>

#include "onboarding/AcknowledgementPartView.h"

class AcknowledgementsView : public QScrollArea {
    Q_OBJECT
public:
    explicit AcknowledgementsView(QList<AcknowledgementPart> parts, QWidget* parent = nullptr);

    const QList<AcknowledgementPart>& parts() const { return parts_; }
    QList<AcknowledgementPartView*> rows() const { return rows_; }

private:
    QList<AcknowledgementPart> parts_;
    QList<AcknowledgementPartView*> rows_;
};
