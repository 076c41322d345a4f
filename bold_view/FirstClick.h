#pragma once
// The reading panel's controls. X11 delivers the first click on a window's control to the
// control, so these only add what the panel needs: a coloured bezel and segments. A click leaves
// the keyboard where it was (Tab still reaches them), so the panel's keys work after any click.
#include <QColor>
#include <QComboBox>
#include <QPushButton>
#include <QWidget>
#include <vector>

class FirstClickButton : public QPushButton {
    Q_OBJECT
public:
    explicit FirstClickButton(const QString& title = {}, QWidget* parent = nullptr) : QPushButton(title, parent) {
        setFocusPolicy(Qt::TabFocus);
    }
};

// A pop-up button drawn with the panel's style sheet, with the up-and-down arrows of a pop-up.
class FirstClickPopUp : public QComboBox {
    Q_OBJECT
public:
    explicit FirstClickPopUp(QWidget* parent = nullptr) : QComboBox(parent) { setFocusPolicy(Qt::TabFocus); }

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A row of segments: either one stays selected, or each acts once when pressed (momentary).
class FirstClickSegments : public QWidget {
    Q_OBJECT
public:
    enum class Tracking { selectOne, momentary };
    explicit FirstClickSegments(Tracking tracking, QWidget* parent = nullptr);

    // Adds a segment with a title or an image, its tooltip and its accessible name.
    void addSegment(const QString& title, const QIcon& image, const QString& tooltip, const QString& accessibleName);
    int count() const { return static_cast<int>(segments_.size()); }
    QPushButton* segment(int index) const { return segments_.at(index); }
    int selectedSegment() const { return selected_; }
    void setSelectedSegment(int index);
    void setSelectedTint(const QColor& tint);

signals:
    // A segment was pressed by the user.
    void activated(int index);

private:
    void restyle();

    Tracking tracking_;
    std::vector<QPushButton*> segments_;
    int selected_ = -1;
    QColor tint_;
};
