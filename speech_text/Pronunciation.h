#pragma once
// One entry of the user's pronunciation list.
#include <QString>
#include <QUuid>

struct Pronunciation {
    QUuid id;       // identity in the editor; no effect on speech
    QString word;   // the written word or phrase, as typed
    QString sayAs;  // a respelling ("VESS-kah"), or phonemes between slashes ("/ɹˈɛd/")

    bool operator==(const Pronunciation&) const = default;
};
