// The install and update questions as the screen shows them, light and dark (build/png/): the
// application's icon, and text that runs in lines of a readable length.
#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QWindow>
#include <gtest/gtest.h>

#include "onboarding/Installer.h"
#include "platform/Bundle.h"
#include "platform/WindowLook.h"
#include "support/EventLoop.h"
#include "support/Png.h"

namespace {

// Builds the install question and then the update question through Installer::installQuestion,
// shows each box, checks its icon, width, text and buttons, and writes a picture in both looks.
// labelShowing finds the visible label by its text, so the lines are measured at the width that
// label really has on screen. The checks therefore come after the window is exposed.
QLabel* labelShowing(QMessageBox& box, const QString& text) {
    for (QLabel* label : box.findChildren<QLabel*>())
        if (label->text() == text && label->isVisible()) return label;
    return nullptr;
}

TEST(Render, InstallQuestion) {
    QApplication::setWindowIcon(QIcon(platform::Bundle::resource("AppIcon", "svg")));
    for (const bool update : {false, true}) {
        const std::unique_ptr<QMessageBox> box = Installer::installQuestion(update);
        box->show();
        ASSERT_TRUE(spinUntil([&] { return box->windowHandle() && box->windowHandle()->isExposed(); }));
        EXPECT_EQ(box->icon(), QMessageBox::NoIcon) << "not Qt's question mark";
        EXPECT_FALSE(box->iconPixmap().isNull()) << "the application's icon";
        EXPECT_GE(box->width(), 400);
        QLabel* detail = labelShowing(*box, box->informativeText());
        ASSERT_NE(detail, nullptr);
        // The text is wrapped again at the label's own width, in a rectangle that leaves the
        // height open, so the height of the result tells the number of lines.
        const QRect lines =
            detail->fontMetrics().boundingRect(QRect(0, 0, detail->width(), 1000), Qt::TextWordWrap, detail->text());
        EXPECT_LE(lines.height(), 2 * detail->fontMetrics().lineSpacing()) << "at most two lines";
        ASSERT_NE(box->defaultButton(), nullptr);
        EXPECT_EQ(box->defaultButton()->text(), update ? "Update" : "Install");
        EXPECT_EQ(box->escapeButton()->text(), "Not Now");
        for (const auto look : {platform::Look::light, platform::Look::dark}) {
            // The open box is recoloured in place, so two questions in two looks give four files,
            // for instance update-question-dark.png.
            box->setPalette(platform::WindowLook::palette(look));
            const QString file = QString(update ? "update-question" : "install-question") +
                                 (platform::isDark(look) ? "-dark" : "-light");
            writePng(box.get(), file);
            EXPECT_TRUE(QFile::exists(pngFolder() + "/" + file + ".png"));
        }
        box->close();
    }
}

}  // namespace
