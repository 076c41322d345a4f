/*
 * Fills a scrolling page with a header and one expandable row per component, or with a message
 * when the list is empty, which is also what a failed load yields.
 */
#include "onboarding/AcknowledgementsView.h"

#include <QVBoxLayout>

#include "onboarding/InfoText.h"

AcknowledgementsView::AcknowledgementsView(QList<AcknowledgementPart> parts, QWidget* parent)
    : QScrollArea(parent), parts_(std::move(parts)) {
    setFrameShape(QFrame::NoFrame);
    // The page takes the viewport's width, so notices wrap to it, and grows in height as rows
    // open.
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A bar that came and went as rows opened would change the width and wrap the text anew.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The rows take Tab, and the page keys they leave alone scroll the list; the area itself
    // would be a stop without a ring.
    setFocusPolicy(Qt::NoFocus);
    auto* page = new QWidget;
    auto* stack = new QVBoxLayout(page);
    stack->setContentsMargins(24, 24, 24, 24);
    stack->setSpacing(0);
    auto* header =
        InfoText::secondary("Quorvane is built with open-source software. Thank you to the people who made it.");
    header->setContentsMargins(0, 0, 0, 14);
    stack->addWidget(header);
    if (parts_.isEmpty())
        stack->addWidget(InfoText::secondary("The notices couldn't be loaded. Download Quorvane again from " +
                                             InfoText::webSite() + " to get them back."));
    // Reads the member, since the parameter was moved from. A divider above each row and one after
    // the last make four for three parts.
    for (const AcknowledgementPart& part : parts_) {
        stack->addWidget(InfoText::divider());
        rows_.append(new AcknowledgementPartView(part, page));
        stack->addWidget(rows_.last());
    }
    if (!parts_.isEmpty()) stack->addWidget(InfoText::divider());
    // Takes up spare height, so a short list stays at the top.
    stack->addStretch();
    setWidget(page);
}
