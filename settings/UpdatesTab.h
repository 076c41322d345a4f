#pragma once
// The Updates tab: the version, when updates were last looked for, Check now and the update
// framework's own two automatic settings; everything disabled in a build without updates.
#include <QCheckBox>
#include <QDateTime>
#include <QLabel>
#include <QPushButton>
#include <QWidget>
#include <optional>

class Updater;

class UpdatesTab : public QWidget {
    Q_OBJECT
public:
    explicit UpdatesTab(Updater& updater, QWidget* parent = nullptr);

    QString status() const;
    // A date relative to now in words: "now", "yesterday", "3 hours ago".
    static QString relativeDate(const QDateTime& date, const QDateTime& now);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void setLastCheck(std::optional<QDateTime> date);

    Updater& updater_;
    std::optional<QDateTime> lastCheck_;
    QLabel* status_;
};
