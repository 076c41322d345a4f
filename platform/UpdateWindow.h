#pragma once
// The update framework's own small window: what a check or a download found, in plain words,
// with the release notes of a newer version and its Install / Later buttons.
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTextBrowser>

namespace platform {

class UpdateWindow : public QDialog {
    Q_OBJECT
public:
    explicit UpdateWindow(QWidget* parent = nullptr);

    // A message with an OK button.
    void tell(const QString& title, const QString& text);
    // A newer version: its notes (HTML or plain text, may be empty) and Install / Later.
    void offer(const QString& title, const QString& text, const QString& notes);

    const QLabel* title() const { return title_; }
    const QLabel* text() const { return text_; }
    QPushButton* installButton() const { return install_; }

signals:
    void installRequested();

private:
    void present(const QString& title, const QString& text);

    QLabel* title_;
    QLabel* text_;
    QTextBrowser* notes_;
    QPushButton* install_;
    QPushButton* later_;
    QPushButton* ok_;
};

}  // namespace platform
