/*
 * Builds the pickers for the look preferences and paints a sample text in the look they give.
 * Measuring and painting both go through fill(), which lays the runs from preview() out in a fresh
 * QTextDocument, so the height asked for agrees with what is drawn. Nothing is cached: each pass
 * reads the preferences again, so after a change it is enough to ask for new geometry and a
 * repaint.
 */
#include "settings/BoldTab.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QPainterPath>
#include <QTextCursor>
#include <QTextDocument>

#include "reading/Prefs.h"
#include "settings/Form.h"
#include "settings/SegmentedPicker.h"

namespace {

QColor grey(double white) { return QColor::fromRgbF(white, white, white, 1.0); }

// The sample on its paper, redrawn whenever a look preference or the desktop's look changes.
class Preview : public QWidget {
public:
    Preview() {
        setMinimumHeight(120);
        setAccessibleName("Preview: " + BoldTab::sample);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    }

    bool hasHeightForWidth() const override { return true; }
    // Lays the sample out at this width, rounds its height up and adds the padding above and
    // below, with 120 as the least. A text 150.2 high gives 151 + 32 = 183.
    int heightForWidth(int width) const override {
        QTextDocument document;
        fill(document, width);
        return std::max(120, static_cast<int>(std::ceil(document.size().height())) + 2 * padding);
    }
    QSize sizeHint() const override { return {400, heightForWidth(560)}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const bool dark = BoldTab::previewDark(Prefs::boldTheme(), platform::Appearance::shared().look());
        QPainterPath paper;
        paper.addRoundedRect(QRectF(rect()), 10, 10);
        painter.fillPath(paper, BoldText::paper(Prefs::boldTheme(), dark));
        QTextDocument document;
        fill(document, width());
        painter.translate(padding, padding);
        document.drawContents(&painter);
    }

private:
    static constexpr int padding = 16;

    static void fill(QTextDocument& document, int width) {
        const BoldText::Style style = BoldTab::previewStyle();
        const bool dark = BoldTab::previewDark(Prefs::boldTheme(), platform::Appearance::shared().look());
        // The widget brings its own padding, so the document's default margin would come on top of
        // it.
        document.setDocumentMargin(0);
        document.setTextWidth(width - 2 * padding);
        QTextCursor cursor(&document);
        QTextBlockFormat lines;
        // LineDistanceHeight is added to the font's own line height, so only the part of the
        // spacing above 1 goes in: size 20 at spacing 1.4 adds about 8 pixels.
        lines.setLineHeight(style.size * (style.spacing - 1), QTextBlockFormat::LineDistanceHeight);
        cursor.setBlockFormat(lines);
        for (const BoldTab::Run& run : BoldTab::preview(style, dark)) {
            QTextCharFormat format;
            format.setFont(run.font);
            format.setForeground(run.ink);
            cursor.insertText(run.text, format);
        }
    }
};

}  // namespace

BoldText::Style BoldTab::previewStyle() {
    BoldText::Style style = BoldText::Style::current();
    // Extra large (28) is thus drawn at 24, the same as Large; the stored preference isn't
    // touched.
    style.size = std::min(style.size, largestPreview);
    return style;
}

bool BoldTab::previewDark(const QString& theme, platform::Look scheme) {
    if (theme == "dark") return true;
    // Other themes, such as "light" and "warm", stay light whatever the desktop's look is.
    return theme == "auto" && platform::isDark(scheme);
}

std::vector<BoldTab::Run> BoldTab::preview(const BoldText::Style& style, bool dark) {
    const QColor strong = grey(dark ? 0.95 : 0.1);
    const QColor soft = grey(dark ? 0.76 : 0.3);
    const QFont regular = style.qFont(false);
    const QFont bold = style.qFont(true);
    std::vector<Run> runs;
    // Marks how far the sample is covered. What lies between it and the next head becomes a soft
    // run: "Reading" ends at 7 and "can" starts at 8, so the space at 7 gets a run of its own.
    qsizetype end = 0;
    BoldText::eachWord(sample, style.fraction, [&](platform::TextRange head, platform::TextRange rest) {
        if (head.location > end) runs.push_back({sample.mid(end, head.location - end), regular, soft});
        runs.push_back({sample.mid(head.location, head.length), bold, strong});
        // A word can be bold throughout, and then no empty run is added. Its rest must still lie
        // at the end of the word, because rest.end() moves the mark on.
        if (rest.length > 0) runs.push_back({sample.mid(rest.location, rest.length), regular, soft});
        end = rest.end();
    });
    if (end < sample.size()) runs.push_back({sample.mid(end), regular, soft});
    return runs;
}

BoldTab::BoldTab(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* form = new Form(this);
    layout->addWidget(form);
    auto* preview = new Preview;
    form->addSection()->addWide(preview);

    FormSection* look = form->addSection("Look");
    std::vector<std::pair<QString, QVariant>> amounts;
    for (const auto& [label, value] : BoldText::amounts) amounts.emplace_back(label, value);
    const struct {
        const char* label;
        Prefs::AnyKey key;
        std::vector<std::pair<QString, QVariant>> choices;
    } pickers[] = {
        {"Bold amount", Prefs::boldAmount, amounts},
        {"Text size", Prefs::boldSize, {{"Small", 17.0}, {"Medium", 20.0}, {"Large", 24.0}, {"Extra large", 28.0}}},
        {"Spacing", Prefs::boldSpacing, {{"Snug", 1.25}, {"Normal", 1.4}, {"Roomy", 1.7}}},
        {"Colors",
         Prefs::boldTheme,
         {{"Match my desktop", "auto"}, {"Light", "light"}, {"Warm", "warm"}, {"Dark", "dark"}}},
        {"Font", Prefs::boldFont, {{"System", "system"}, {"Rounded", "rounded"}, {"Serif", "serif"}}},
    };
    for (const auto& picker : pickers) {
        auto* segmented = new SegmentedPicker(picker.key, picker.choices);
        // A new size or spacing can change the height the sample needs, and the layout asks for it
        // again only after updateGeometry().
        connect(segmented, &SegmentedPicker::changed, preview, [preview] {
            preview->updateGeometry();
            preview->update();
        });
        look->addRow(picker.label, {segmented});
    }
    layout->addStretch();
    // The desktop's look reaches the preview only through its paper and inks, so a repaint is
    // enough here.
    connect(&platform::Appearance::shared(), &platform::Appearance::changed, preview, qOverload<>(&QWidget::update));
}
