#pragma once
// The release notes, one block per version: its heading, its items, a divider between blocks.
#include <QList>
#include <QScrollArea>

#include "onboarding/ReleaseNote.h"

class WhatsNewView : public QScrollArea {
    Q_OBJECT
public:
    explicit WhatsNewView(QList<ReleaseNote> notes, QWidget* parent = nullptr);

    const QList<ReleaseNote>& notes() const { return notes_; }

private:
    QWidget* block(const ReleaseNote& note);

    QList<ReleaseNote> notes_;
};
