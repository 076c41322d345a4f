#pragma once
// The Voice tab: the reading voice with a sample, the reading speed on ten steps, and the
// user's pronunciation list with its editor row.
#include <QList>
#include <QString>
#include <QUuid>
#include <QWidget>
#include <optional>

#include "speech_text/Pronunciation.h"

class QLineEdit;
class QPushButton;
class QSlider;
class QLabel;
class QVBoxLayout;

class VoiceTab : public QWidget {
    Q_OBJECT
public:
    explicit VoiceTab(QWidget* parent = nullptr);

    // The slider position a stored speed shows: its step, or the 1.0 step when it is none.
    static int speedIndex(double speed);

protected:
    void changeEvent(QEvent* event) override;

private:
    void readSpeed();
    void rebuildList();
    QWidget* entryRow(const Pronunciation& entry);
    QWidget* editorRow();
    void startEditing(const Pronunciation& entry);
    void save();
    void cancel();
    void remove(const QUuid& id);

    QSlider* slider_;
    QLabel* speedLabel_;
    QVBoxLayout* listRows_;
    QList<Pronunciation> list_;
    QString newWord_;
    QString newSay_;
    bool adding_ = false;
    std::optional<QUuid> editing_;
};
