#include "settings/Form.h"

#include <QAbstractButton>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

namespace {

constexpr int rowHeight = 36;
constexpr int corner = 8;

// The rounded panel of a section, with hairlines between its rows.
class Panel : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // A disabled section keeps its ground: only its texts fade.
        const QColor window = palette().color(QPalette::Active, QPalette::Window);
        // The ground is lightened more on a dark window than on a light one, where little room is
        // left before white.
        const bool dark = window.lightness() < 128;
        QPainterPath shape;
        // The half pixel inset puts the one pixel outline on pixel centres, so its straight sides
        // stay sharp and inside the widget.
        shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), corner, corner);
        painter.fillPath(shape, dark ? window.lighter(135) : window.lighter(104));
        QColor line = palette().color(QPalette::WindowText);
        line.setAlphaF(0.12);
        painter.setPen(QPen(line, 1));
        painter.drawPath(shape);
        // Children come in the order they were added, so the first is the top row and gets no line
        // above it. Any other widget made a direct child of the panel would count as a row too.
        const QList<QWidget*> rows = findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
        for (QWidget* row : rows) {
            if (row == rows.first() || !row->isVisible()) continue;
            const double y = row->geometry().top() - 0.5;
            painter.drawLine(QPointF(12, y), QPointF(width() - 12, y));
        }
    }
};

// Rich text takes its link colour when the text is set: set again when the look changes.
class LinkLabel : public QLabel {
public:
    explicit LinkLabel(const QString& text) : text_(text) {
        setTextFormat(Qt::RichText);
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(text);
        // A button in link style: Tab reaches it, Return or Space presses it.
        setFocusPolicy(Qt::StrongFocus);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);  // the ring goes round the text
        paint();
    }

protected:
    void changeEvent(QEvent* event) override {
        QLabel::changeEvent(event);
        if (event->type() == QEvent::PaletteChange) paint();
    }

    void keyPressEvent(QKeyEvent* event) override {
        const int key = event->key();
        if (event->modifiers() == Qt::NoModifier &&
            (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space)) {
            emit linkActivated(QStringLiteral("#"));
            return;
        }
        QLabel::keyPressEvent(event);
    }

    void paintEvent(QPaintEvent* event) override {
        QLabel::paintEvent(event);
        if (!hasFocus()) return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(palette().color(QPalette::Highlight), 1));
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
    }

private:
    void paint() {
        // The "#" target only makes the text a link, so that linkActivated is emitted and
        // linkLabel's action runs. Escaping keeps a < or & in the text from being read as markup.
        setText(QString("<a href=\"#\" style=\"color:%1\">%2</a>")
                    .arg(palette().color(QPalette::Link).name(), text_.toHtmlEscaped()));
    }

    QString text_;
};

// The text a control shows of its own (a button's title, a label's text), else empty.
QString ownText(const QWidget* control) {
    if (const auto* button = qobject_cast<const QAbstractButton*>(control)) return button->text().trimmed();
    if (const auto* label = qobject_cast<const QLabel*>(control)) return label->text().trimmed();
    return {};
}

// For screen readers, the row's label describes each control of the row; a control that shows no
// text of its own (a check box, a slider, a pop-up) is named by it, and is the one the label is
// for. A box of controls passes this on to the controls inside; a label is read by its text.
// Gives the control the label is for, if any.
QWidget* describe(QWidget* control, const QString& label) {
    const bool isLabel = qobject_cast<QLabel*>(control) != nullptr;
    const bool isControl = isLabel || qobject_cast<QAbstractButton*>(control) || control->focusPolicy() != Qt::NoFocus;
    if (!isControl) {
        QWidget* labelled = nullptr;
        for (QWidget* inner : control->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
            QWidget* found = describe(inner, label);
            if (!labelled) labelled = found;
        }
        return labelled;
    }
    const bool named = !isLabel && ownText(control).isEmpty();
    if (named && control->accessibleName().isEmpty()) control->setAccessibleName(label);
    if (!named && control->accessibleDescription().isEmpty()) control->setAccessibleDescription(label);
    return named ? control : nullptr;
}

QWidget* rowFrame(QWidget* parent) {
    auto* row = new QWidget(parent);
    row->setMinimumHeight(rowHeight);
    return row;
}

}  // namespace

QLabel* linkLabel(const QString& text, std::function<void()> action) {
    auto* label = new LinkLabel(text);
    // With the label as context, the connection and the action it holds go away with the label.
    QObject::connect(label, &QLabel::linkActivated, label, [action = std::move(action)] { action(); });
    return label;
}

QLabel* secondaryLabel(const QString& text, bool callout) {
    auto* label = new QLabel(text);
    label->setWordWrap(true);
    label->setForegroundRole(QPalette::PlaceholderText);
    if (callout) {
        QFont font = label->font();
        // A 10 point font becomes 9.2.
        font.setPointSizeF(font.pointSizeF() * 0.92);
        label->setFont(font);
    }
    return label;
}

FormSection::FormSection(const QString& header, QWidget* parent) : QWidget(parent), outer_(new QVBoxLayout(this)) {
    outer_->setContentsMargins(0, 0, 0, 0);
    outer_->setSpacing(6);
    // Made before the panel: screen readers read the children in the order they were made.
    if (!header.isEmpty()) {
        auto* title = new QLabel(header, this);
        QFont font = title->font();
        font.setBold(true);
        title->setFont(font);
        title->setContentsMargins(10, 0, 0, 0);
        outer_->addWidget(title);
    }
    panel_ = new Panel(this);
    rows_ = new QVBoxLayout(panel_);
    rows_->setContentsMargins(0, 0, 0, 0);
    rows_->setSpacing(0);
    outer_->addWidget(panel_);
}

QWidget* FormSection::addRow(const QString& label, std::initializer_list<QWidget*> controls, const QString& subtitle) {
    QWidget* row = rowFrame(panel_);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(12, 6, 12, 6);
    layout->setSpacing(10);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* title = new QLabel(label, row);
    texts->addWidget(title);
    if (!subtitle.isEmpty()) texts->addWidget(secondaryLabel(subtitle, true));
    layout->addLayout(texts, 1);
    for (QWidget* control : controls) {
        // The label-for relation, which screen readers read a pop-up's label by.
        if (QWidget* labelled = describe(control, label); labelled && !title->buddy()) title->setBuddy(labelled);
        layout->addWidget(control, 0, Qt::AlignVCenter);
    }
    rows_->addWidget(row);
    return row;
}

QWidget* FormSection::addWide(QWidget* content) {
    QWidget* row = rowFrame(panel_);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(12, 6, 12, 6);
    layout->addWidget(content);
    rows_->addWidget(row);
    return row;
}

// The footer goes below the panel, outside its outline. A second call adds another one under the
// first instead of replacing it.
void FormSection::setFooter(QWidget* footer) {
    footer->setContentsMargins(10, 0, 10, 8);
    outer_->addWidget(footer);
}

Form::Form(QWidget* parent) : QWidget(parent), layout_(new QVBoxLayout(this)) {
    layout_->setContentsMargins(20, 20, 20, 20);
    layout_->setSpacing(18);
}

// The form owns the section, so callers must not delete the pointer while the form still uses it.
FormSection* Form::addSection(const QString& header) {
    auto* section = new FormSection(header, this);
    layout_->addWidget(section);
    return section;
}
