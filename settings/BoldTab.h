#pragma once
// The Bold view tab: the five look settings of the Bold view and a live preview of a sample in
// that look, drawn here with the Bold view's own word rule.
#include <QColor>
#include <QFont>
#include <QString>
#include <QWidget>
#include <vector>

#include "bold_view/BoldText.h"

class BoldTab : public QWidget {
    Q_OBJECT
public:
    // One stretch of the preview in one font and ink.
    struct Run {
        QString text;
        QFont font;
        QColor ink;
    };

    static inline const QString sample = QStringLiteral(
        "Reading can feel lighter. The start of each word turns bold, so your eyes glide along the line.");
    // Previews are at most this size, so that the largest text still fits.
    static constexpr double largestPreview = 24;

    explicit BoldTab(QWidget* parent = nullptr);

    static std::vector<Run> preview(const BoldText::Style& style, bool dark);
    // Whether the preview is drawn dark: for the dark theme, and for "auto" in a dark desktop.
    static bool previewDark(const QString& theme, platform::Look scheme);
    // The look the preview is drawn in now, from the preferences.
    static BoldText::Style previewStyle();
};
