#pragma once
// The welcome window's own widgets: a rounded box, the progress dots and the sample text; and
// widgets that screen readers take as one element. Main thread only.
#include <QColor>
#include <QTextEdit>
#include <QWidget>
#include <optional>

namespace WelcomeWidgets {

// A rounded rectangle behind its children, with a one-pixel border drawn inside it.
class Box : public QWidget {
public:
    // A negative radius makes a capsule.
    Box(QColor fill, std::optional<QColor> border, double radius);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QColor fill_;
    std::optional<QColor> border_;
    double radius_;
};

// A box with the window's faint border.
Box* framed(QColor fill, double radius = 12);

// One circle per page, the current one in the accent colour.
class Dots : public QWidget {
public:
    Dots(int count, QColor accent);
    void setCurrent(int index);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    static constexpr int dot = 7;
    static constexpr int gap = 7;
    int count_;
    int current_ = 0;
    QColor accent_;
};

// Selectable text with extra space between its lines, as tall as its width needs.
class SampleText : public QTextEdit {
public:
    SampleText(const QString& text, const QColor& ink);
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override { return {width(), heightForWidth(width())}; }

protected:
    void resizeEvent(QResizeEvent* event) override;
};

// Before the widget is first named: naming it makes its accessible element, its own name and
// none of its children's.
void combineForScreenReaders(QWidget* widget, const QString& name);

}  // namespace WelcomeWidgets
