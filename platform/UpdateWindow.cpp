#include "platform/UpdateWindow.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "platform/WindowLook.h"

namespace platform {

UpdateWindow::UpdateWindow(QWidget* parent)
    : QDialog(parent),
      title_(new QLabel(this)),
      text_(new QLabel(this)),
      notes_(new QTextBrowser(this)),
      install_(new QPushButton("Install", this)),
      later_(new QPushButton("Later", this)),
      ok_(new QPushButton("OK", this)) {
    setWindowTitle("Software Update");
    QFont bold = title_->font();
    bold.setWeight(QFont::DemiBold);
    bold.setPointSizeF(bold.pointSizeF() * 1.15);
    title_->setFont(bold);
    text_->setWordWrap(true);
    notes_->setOpenExternalLinks(true);
    notes_->setMinimumSize(420, 200);
    setMinimumWidth(400);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton* button : {later_, install_, ok_}) buttons->addWidget(button);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 16);
    layout->setSpacing(10);
    layout->addWidget(title_);
    layout->addWidget(text_);
    layout->addWidget(notes_, 1);
    layout->addLayout(buttons);
    connect(install_, &QPushButton::clicked, this, [this] {
        hide();
        emit installRequested();
    });
    connect(later_, &QPushButton::clicked, this, &QDialog::hide);
    connect(ok_, &QPushButton::clicked, this, &QDialog::hide);
    WindowLook::follow(this);
}

void UpdateWindow::tell(const QString& title, const QString& text) {
    // The window is reused, so whatever an earlier offer() showed has to be hidden again.
    notes_->hide();
    install_->hide();
    later_->hide();
    ok_->show();
    ok_->setDefault(true);
    present(title, text);
}

void UpdateWindow::offer(const QString& title, const QString& text, const QString& notes) {
    notes_->setHtml(notes);
    notes_->setVisible(!notes.isEmpty());
    ok_->hide();
    install_->show();
    later_->show();
    install_->setDefault(true);
    present(title, text);
}

void UpdateWindow::present(const QString& title, const QString& text) {
    title_->setText(title);
    text_->setText(text);
    // Comes after the texts and the callers' show and hide calls, since the size follows from what
    // is visible.
    adjustSize();
    show();
    raise();
    activateWindow();
}

}  // namespace platform
