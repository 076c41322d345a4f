#pragma once
// The desktop's look preferences: dark or light, Reduce Motion and Increase Contrast, read from
// the freedesktop settings portal ("org.freedesktop.appearance"); all off where there is none.
#include <QDBusVariant>
#include <QObject>
#include <QString>
#include <QVariant>

namespace platform {

// The two looks a window can be drawn in.
enum class Look { light, dark };
inline bool isDark(Look look) { return look == Look::dark; }

class Appearance : public QObject {
    Q_OBJECT
public:
    static Appearance& shared();

    bool isDark() const { return dark_; }
    Look look() const { return dark_ ? Look::dark : Look::light; }
    bool reduceMotion() const { return reduceMotion_; }
    bool increaseContrast() const { return increaseContrast_; }

    // Reads every value again from the portal.
    void reload();

signals:
    void changed();

private:
    Appearance();
    void apply(const QString& key, const QVariant& value);
    Q_SLOT void settingChanged(const QString& group, const QString& key, const QDBusVariant& value);

    bool dark_ = false;
    bool reduceMotion_ = false;
    bool increaseContrast_ = false;
};

}  // namespace platform
