#pragma once
// Symbol images by name. The symbols of the floating panels are drawn here so they look the
// same on every desktop; other names map to freedesktop icon-theme icons, tinted like a symbol.
#include <QColor>
#include <QFont>
#include <QPixmap>
#include <QString>
#include <QTimer>
#include <QWidget>

namespace platform {

struct Symbols {
    // The symbol at a point size and weight in one colour; a null pixmap for an unknown name.
    static QPixmap image(const QString& name, double pointSize, QFont::Weight weight, const QColor& tint,
                         double devicePixelRatio = 1.0);
    // Side of the square a symbol of that point size is drawn in.
    static int side(double pointSize);
    // Number of layers the variable-colour effect lights one after another (1 for a plain symbol).
    static int layers(const QString& name);
    // The symbol with only one layer at full colour and the others faint (layer -1: all full).
    static QPixmap layered(const QString& name, double pointSize, QFont::Weight weight, const QColor& tint,
                           int litLayer, double devicePixelRatio = 1.0);
};

// An image view that shows one symbol, optionally with the repeating variable-colour effect.
class SymbolView : public QWidget {
    Q_OBJECT
public:
    explicit SymbolView(QWidget* parent = nullptr);

    void setSymbol(const QString& name, double pointSize, QFont::Weight weight, const QColor& tint);
    const QString& symbol() const { return name_; }
    // Starts or stops lighting the symbol's layers one after another, over and over.
    void setVariableColor(bool on);
    bool isVariableColorRunning() const { return timer_.isActive(); }
    void setOpacity(double opacity);
    double opacity() const { return opacity_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString name_;
    double pointSize_ = 13;
    QFont::Weight weight_ = QFont::Normal;
    QColor tint_{Qt::white};
    double opacity_ = 1.0;
    int litLayer_ = -1;
    QTimer timer_;
};

}  // namespace platform
