/*
 * Builds settings pages as a column of sections, each with an optional bold header, a rounded
 * panel of rows and an optional footer. Form makes the sections, and FormSection puts each row
 * inside its Panel, which finds the rows among its direct children when it paints and draws the
 * lines between them. Colours come from the palette, so the parts follow a light or dark desktop.
 */
#include "settings/Form.h"

#include <QEvent>
#include <QHBoxLayout>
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
        paint();
    }

protected:
    void changeEvent(QEvent* event) override {
        QLabel::changeEvent(event);
        if (event->type() == QEvent::PaletteChange) paint();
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

// rows_ is built on panel_, so panel_ must be declared before it in the class: members are
// initialised in the order of declaration.
FormSection::FormSection(const QString& header, QWidget* parent)
    : QWidget(parent), panel_(new Panel(this)), rows_(new QVBoxLayout(panel_)), outer_(new QVBoxLayout(this)) {
    outer_->setContentsMargins(0, 0, 0, 0);
    outer_->setSpacing(6);
    if (!header.isEmpty()) {
        auto* title = new QLabel(header, this);
        QFont font = title->font();
        font.setBold(true);
        title->setFont(font);
        title->setContentsMargins(10, 0, 0, 0);
        outer_->addWidget(title);
    }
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
    texts->addWidget(new QLabel(label, row));
    if (!subtitle.isEmpty()) {
        QLabel* second = secondaryLabel(subtitle, true);
        texts->addWidget(second);
    }
    // The stretch gives the texts all spare width, which pushes the controls to the right edge.
    // Joining the row's layout also makes the row the parent of the subtitle, which was created
    // without one.
    layout->addLayout(texts, 1);
    for (QWidget* control : controls) {
        // Screen readers would otherwise meet a control without a name; a name already set by the
        // caller is kept.
        if (control->accessibleName().isEmpty()) control->setAccessibleName(label);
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
