/*
 * Shows a preference as a row of joined buttons and writes the choice clicked back to the store. A
 * button's id in the group is its index in choices_, which links a click to its value and read to
 * its button. Changes to the same key made elsewhere come back through the store's signal and
 * press the matching button.
 */
#include "settings/SegmentedPicker.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSignalBlocker>

#include "reading/Prefs.h"

SegmentedPicker::SegmentedPicker(const QString& key, std::vector<std::pair<QString, QVariant>> choices,
                                 const QVariant& fallback, QWidget* parent)
    : QWidget(parent), key_(key), choices_(std::move(choices)), fallback_(fallback), group_(new QButtonGroup(this)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    group_->setExclusive(true);
    for (int index = 0; index < static_cast<int>(choices_.size()); ++index) {
        auto* button = new QPushButton(choices_[index].first, this);
        button->setCheckable(true);
        button->setFocusPolicy(Qt::TabFocus);
        group_->addButton(button, index);
        layout->addWidget(button);
    }
    read();
    // idClicked comes from clicks and not from setChecked, so read can press buttons without
    // writing to the store.
    connect(group_, &QButtonGroup::idClicked, this, [this](int index) {
        Prefs::store().set(key_, choices_[index].second);
        emit changed();
    });
    connect(&Prefs::store(), &platform::Defaults::changed, this, [this](const QString& changedKey) {
        if (changedKey != key_) return;
        read();
        emit changed();
    });
}

void SegmentedPicker::read() {
    QVariant stored = Prefs::store().value(key_);
    if (!stored.isValid()) stored = fallback_;
    // Numbers compare as numbers: a stored 20 is the choice 20.0.
    const bool number = fallback_.typeId() == QMetaType::Double;
    const QSignalBlocker quiet(group_);
    // An exclusive group refuses to release its pressed button, so exclusivity is lifted while
    // read may leave none pressed.
    group_->setExclusive(false);
    for (int index = 0; index < static_cast<int>(choices_.size()); ++index) {
        const QVariant& value = choices_[index].second;
        group_->button(index)->setChecked(number ? stored.toDouble() == value.toDouble() : stored == value);
    }
    group_->setExclusive(true);
}
