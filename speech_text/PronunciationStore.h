#pragma once
// The user's pronunciation list, kept as JSON under "pronunciations" in the user-defaults store.
#include <QList>
#include <QString>

#include "speech_text/Pronunciation.h"

namespace PronunciationStore {

// The stored list, read afresh; empty when missing or unreadable.
QList<Pronunciation> all();
void setAll(const QList<Pronunciation>& list);

// Every listed word of the sentence replaced by its respelling or by inline mark-up.
QString apply(const QString& sentence);

}  // namespace PronunciationStore
