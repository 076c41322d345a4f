#pragma once
// Lays a long document out a slice of a few milliseconds at a time, one slice per turn of the
// event loop. Qt's own lazy layout of a view's document takes steps that double up to 200 000
// characters; with a bold start in every word each of those takes about 90 ms, and nothing else
// runs meanwhile (a click, a scroll, a bus call). Back to back, they also keep the layout's size
// report from running, so the scroll bar stands still at a first estimate until the end.
#include <QObject>
#include <QTextBlock>
#include <QTimer>

class QTextDocument;

class PacedLayout : public QObject {
public:
    // Paces the document's layout from now on, for as long as the document lives (it owns the pacer).
    static PacedLayout* attach(QTextDocument* document);
    // The first paragraph without lines yet (not valid when all have them): Qt lays paragraphs
    // out in order, so those before it are laid out and those after it are not.
    static QTextBlock firstNotLaidOut(const QTextDocument* document);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit PacedLayout(QTextDocument* document);
    // Whether a timer of the document's layout is the one that steps its lazy layout (the other
    // one, with no interval, reports the size so far and goes through).
    bool stepsLayout(QObject* layout, int timerId) const;
    void layOutSlice();

    QTextDocument* document_;
    // Started after the size report that a slice's layout asks for, so that the report runs first.
    QTimer slices_;
};
