#pragma once
// A segmented picker: one button per choice, exactly one pressed, bound to a preference whose
// value is the pressed choice's (a number or a text). An unknown stored value presses none.
#include <QButtonGroup>
#include <QString>
#include <QVariant>
#include <QWidget>
#include <utility>
#include <vector>

#include "reading/Prefs.h"

class SegmentedPicker : public QWidget {
    Q_OBJECT
public:
    SegmentedPicker(Prefs::AnyKey key, std::vector<std::pair<QString, QVariant>> choices, QWidget* parent = nullptr);

signals:
    void changed();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void read();

    Prefs::AnyKey key_;
    std::vector<std::pair<QString, QVariant>> choices_;
    QButtonGroup* group_;
};
