#pragma once
// Remembers where the listener stopped in long reads, so that a later read can resume there.
#include <QDateTime>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include "reading/Sentences.h"

class ReadingHistory {
public:
    struct Place {
        QString id;  // fingerprint of the full text, also the name of its text file
        QString title;
        QString app;
        int sentence = 0;
        int count = 0;
        QString sentenceText;
        QDateTime updated;  // UTC, whole seconds
        bool operator==(const Place&) const = default;
    };

    struct Source {
        QString title;
        QString app;
        bool operator==(const Source&) const = default;
    };

    struct Start {
        int start = 0;
        std::optional<Place> resumed;
    };

    // The application's history, loaded on first use. Main thread only.
    static ReadingHistory& shared();
    // A history kept in the given folder; it loads what the folder holds.
    explicit ReadingHistory(QString dir);

    Start start(const QString& text, const std::vector<Sentence>& sentences, const Source& source);
    void moved(int index, const std::vector<Sentence>& sentences);
    void finished();
    void stopped();
    const std::vector<Place>& recentPlaces();
    std::optional<Place> place(const QString& id) const;
    std::optional<QString> savedText(const QString& id) const;
    void remove(const QString& id);
    void clear();

    const std::vector<Place>& places() const { return places_; }
    const std::optional<QString>& currentID() const { return currentID_; }
    const QString& dir() const { return dir_; }
    // Called once in the life of the installation, when the first place is remembered.
    std::function<void()> onFirstSave;
    // Called after the log line when a place or a text could not be written (the disk is full).
    std::function<void()> onSaveFailed;

    static Source frontSource();
    static QString fingerprint(const QString& text);
    static QString firstWords(const QString& text);
    static QString findPhrase(const QString& text);
    static int locate(const Place& place, const std::vector<Sentence>& sentences);

private:
    struct Pending {
        Place place;
        QString text;
    };
    struct Jump {
        int sentence = 0;
        QString text;
    };

    void load();
    void save();
    // Returns whether any place was dropped.
    bool prune();
    // Whether the text reached its file.
    bool writeText(const QString& text, const QString& id);
    // Logs and reports a failed write; whether there was none.
    bool written(const QString& path, const std::optional<QString>& failure);
    void ensureDir();
    QString textFile(const QString& id) const;
    Place* find(const QString& id);

    std::vector<Place> places_;
    std::optional<QString> currentID_;
    std::optional<Pending> pending_;
    std::optional<Jump> beforeJump_;
    QString dir_;
    bool damaged_ = false;  // "places.json" could not be read; it moves aside before the next save
};
