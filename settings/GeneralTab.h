#pragma once
// The General tab: Open at Login, the player, remembered reads, the permission and help.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QUrl>
#include <QWidget>

class GeneralTab : public QWidget {
    Q_OBJECT
public:
    explicit GeneralTab(QWidget* parent = nullptr);

    // "mailto:" the support address with the subject "Quorvane <version>".
    static QUrl supportMail();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refresh();
    void setSavedReads(int count);
    void setAllowed(bool allowed);
    void changeOpenAtLogin(bool on);
    void clearReads();

    QCheckBox* openAtLogin_;
    QLabel* savedReads_;
    QPushButton* clear_;
    QWidget* allowedMark_;
    QPushButton* openSettings_;
    QLabel* permissionHint_;
};
