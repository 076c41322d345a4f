#pragma once
// The user-defaults store: typed values kept in a JSON file under the XDG config folder.
// Registered defaults live in memory only and are never written. A file that cannot be read
// counts as empty and is renamed aside before the first write (Files::moveAside).
#include <QByteArray>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <mutex>
#include <optional>

namespace platform {

class Defaults : public QObject {
    Q_OBJECT
public:
    // The application's store: <config>/Quorvane/preferences.json.
    static Defaults& shared();
    // A store kept in the given file (tests use a temporary one).
    explicit Defaults(QString file);

    void registerDefaults(const QVariantMap& values);

    // The stored value, else the registered default, else an invalid variant.
    QVariant value(const QString& key) const;
    // Whether the key holds a value in the stored preferences (a registered default does not count).
    bool isStored(const QString& key) const;

    // Typed reads: empty when the key is absent or holds another type.
    std::optional<bool> boolean(const QString& key) const;
    std::optional<double> number(const QString& key) const;  // any integer or double
    std::optional<QString> text(const QString& key) const;
    std::optional<QByteArray> data(const QString& key) const;
    std::optional<QVariantMap> dictionary(const QString& key) const;

    // Stores bool, double, integer, QString, QByteArray or QVariantMap; an invalid variant removes.
    void set(const QString& key, const QVariant& value);
    void remove(const QString& key);

    const QString& file() const { return file_; }
    // Whether the file was there but could not be read when this store was made.
    bool wasUnreadable() const { return wasUnreadable_; }

signals:
    // Emitted on the thread that made the change, before set() returns.
    void changed(const QString& key);
    // A change could not be written (the file on disk keeps what it held); after the log line.
    void saveFailed();

private:
    void load();
    void keepUnreadable(const QString& why);
    // None when the file now holds stored_, else what went wrong (logged here).
    std::optional<QString> save();
    void changedAndSaved(const QString& key, const std::optional<QString>& failure);

    QString file_;
    mutable std::mutex mutex_;
    QVariantMap stored_;
    QVariantMap registered_;
    bool unreadable_ = false;  // the file holds what could not be read; it moves aside before a write
    bool wasUnreadable_ = false;
};

}  // namespace platform
