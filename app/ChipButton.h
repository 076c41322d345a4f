#pragma once
// The round-hover controls of the player chip (the toast's button too): borderless, white,
// a faint pill under the pointer, a brighter one while pressed.
#include <QColor>
#include <QComboBox>
#include <QPushButton>

class ChipButton : public QPushButton {
    Q_OBJECT
public:
    explicit ChipButton(QWidget* parent = nullptr);

    // Pill colour when the pointer is away (clear unless set).
    QColor restingColor{Qt::transparent};
    void setHover(bool on);
    const QColor& layerColor() const { return layer_; }

    QSize sizeHint() const override;

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QColor layer_{Qt::transparent};
};

class ChipPopUp : public QComboBox {
    Q_OBJECT
public:
    explicit ChipPopUp(QWidget* parent = nullptr);

    void setHover(bool on);
    const QColor& layerColor() const { return layer_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
    // Where the up-and-down arrows go: just after the shown title, not at the far end of a
    // control as wide as its longest title.
    QPointF arrowsCentre() const;

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void hidePopup() override;
    void paintEvent(QPaintEvent* event) override;

private:
    QColor layer_{Qt::transparent};
};
