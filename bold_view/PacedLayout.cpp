#include "bold_view/PacedLayout.h"

#include <QAbstractEventDispatcher>
#include <QAbstractTextDocumentLayout>
#include <QElapsedTimer>
#include <QTextDocument>
#include <QTextLayout>
#include <QTimerEvent>

namespace {
constexpr qint64 sliceMs = 12;
// How far each request reaches past the last one; Qt lays out at least a few thousand
// characters for each anyway, so a slice overshoots its time by about that much.
constexpr int reach = 2'000;
}  // namespace

PacedLayout* PacedLayout::attach(QTextDocument* document) { return new PacedLayout(document); }

PacedLayout::PacedLayout(QTextDocument* document) : QObject(document), document_(document) {
    slices_.setSingleShot(true);
    slices_.setInterval(0);
    connect(&slices_, &QTimer::timeout, this, &PacedLayout::layOutSlice);
    document->documentLayout()->installEventFilter(this);
}

bool PacedLayout::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::Timer || !stepsLayout(watched, static_cast<QTimerEvent*>(event)->timerId()))
        return false;
    // With nothing left here, Qt's own step finishes the layout.
    if (!firstNotLaidOut(document_).isValid()) return false;
    if (!slices_.isActive()) slices_.start();
    return true;
}

bool PacedLayout::stepsLayout(QObject* layout, int timerId) const {
    const QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance(layout->thread());
    if (!dispatcher) return false;
    for (const QAbstractEventDispatcher::TimerInfo& timer : dispatcher->registeredTimers(layout))
        if (timer.timerId == timerId) return timer.interval > 0;
    return false;
}

void PacedLayout::layOutSlice() {
    const QTextBlock from = firstNotLaidOut(document_);
    if (!from.isValid()) return;
    QAbstractTextDocumentLayout* layout = document_->documentLayout();
    const QTextBlock last = document_->lastBlock();
    QElapsedTimer slice;
    slice.start();
    // A block's rectangle lays the text out down to it.
    for (int at = from.position(); slice.elapsed() < sliceMs;) {
        at += reach;
        const QTextBlock block = document_->findBlock(at);
        layout->blockBoundingRect(block.isValid() ? block : last);
        if (!block.isValid() || block == last) return;
    }
    slices_.start();
}

QTextBlock PacedLayout::firstNotLaidOut(const QTextDocument* document) {
    int low = 0, high = document->blockCount();
    while (low < high) {
        const int middle = (low + high) / 2;
        if (document->findBlockByNumber(middle).layout()->lineCount() > 0)
            low = middle + 1;
        else
            high = middle;
    }
    return document->findBlockByNumber(low);
}
