#pragma once
// The grouped form the settings tabs are laid out in: sections of rows on a rounded panel, each
// row with its label (and an optional second line) on the left and its controls on the right,
// a header above the panel and a footer below it. Drawn from the palette, so light and dark match.
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>
#include <functional>
#include <initializer_list>

class FormSection : public QWidget {
    Q_OBJECT
public:
    explicit FormSection(const QString& header, QWidget* parent = nullptr);

    // A row with the label on the left and the controls side by side on the right. For screen
    // readers the label describes each control and names those that show no text of their own.
    QWidget* addRow(const QString& label, std::initializer_list<QWidget*> controls, const QString& subtitle = {});
    // A row that is the widget across the whole width.
    QWidget* addWide(QWidget* content);
    void setFooter(QWidget* footer);

private:
    QWidget* panel_ = nullptr;
    QVBoxLayout* rows_ = nullptr;
    QVBoxLayout* outer_;
};

class Form : public QWidget {
    Q_OBJECT
public:
    explicit Form(QWidget* parent = nullptr);

    FormSection* addSection(const QString& header = {});

private:
    QVBoxLayout* layout_;
};

// A control in the link style: the text in the palette's link colour, underlined, that runs
// `action` when clicked.
QLabel* linkLabel(const QString& text, std::function<void()> action);

// A text in the secondary style, optionally in the callout font.
QLabel* secondaryLabel(const QString& text, bool callout = false);
