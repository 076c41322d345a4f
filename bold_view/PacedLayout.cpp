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

void PacedLayout::attach(QTextDocument* document) { new PacedLayout(document); }

PacedLayout::PacedLayout(QTextDocument* document) : QObject(document), document_(document) {
    document->documentLayout()->installEventFilter(this);
}

bool PacedLayout::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::Timer || !stepsLayout(watched, static_cast<QTimerEvent*>(event)->timerId()))
        return false;
    return layOutSlice();
}

bool PacedLayout::stepsLayout(QObject* layout, int timerId) const {
    const QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance(layout->thread());
    if (!dispatcher) return false;
    for (const QAbstractEventDispatcher::TimerInfo& timer : dispatcher->registeredTimers(layout))
        if (timer.timerId == timerId) return timer.interval > 0;
    return false;
}

bool PacedLayout::layOutSlice() {
    const QTextBlock from = firstNotLaidOut();
    if (!from.isValid()) return false;
    QAbstractTextDocumentLayout* layout = document_->documentLayout();
    const QTextBlock last = document_->lastBlock();
    QElapsedTimer slice;
    slice.start();
    // A block's rectangle lays the text out down to it.
    for (int at = from.position(); slice.elapsed() < sliceMs;) {
        at += reach;
        const QTextBlock block = document_->findBlock(at);
        layout->blockBoundingRect(block.isValid() ? block : last);
        if (!block.isValid() || block == last) break;
    }
    return true;
}

QTextBlock PacedLayout::firstNotLaidOut() const {
    int low = 0, high = document_->blockCount();
    while (low < high) {
        const int middle = (low + high) / 2;
        if (document_->findBlockByNumber(middle).layout()->lineCount() > 0)
            low = middle + 1;
        else
            high = middle;
    }
    return document_->findBlockByNumber(low);
}
