#pragma once
// Lays a long document out a slice of a few milliseconds at a time, one slice per turn of the
// event loop. Qt's own lazy layout of a view's document takes steps that double up to 200 000
// characters; with a bold start in every word each of those takes about 90 ms, and nothing else
// runs meanwhile (a click, a scroll, a bus call).
#include <QObject>
#include <QTextBlock>

class QTextDocument;

class PacedLayout : public QObject {
public:
    // Paces the document's layout from now on, for as long as the document lives.
    static void attach(QTextDocument* document);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit PacedLayout(QTextDocument* document);
    // Whether a timer of the document's layout is the one that steps its lazy layout (the other
    // one, with no interval, reports the size so far and goes through).
    bool stepsLayout(QObject* layout, int timerId) const;
    // False when there was nothing left to lay out here, so that Qt's own step finishes.
    bool layOutSlice();
    // The first paragraph without lines yet: Qt lays paragraphs out in order.
    QTextBlock firstNotLaidOut() const;

    QTextDocument* document_;
};
