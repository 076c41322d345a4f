#pragma once
// A small tmpfs mounted on a folder, that the test can make read-only and writable again;
// unmounted whatever the test does. Mounting needs the right to (root here); tests skip without it.
#include <QDir>
#include <QString>
#include <sys/mount.h>

class TestVolume {
public:
    explicit TestVolume(const QString& folder) : path_(folder.toLocal8Bit()) {
        QDir().mkpath(folder);
        mounted_ = ::mount("tmpfs", path_.constData(), "tmpfs", 0, "size=1m") == 0;
    }
    ~TestVolume() {
        if (mounted_) ::umount2(path_.constData(), MNT_DETACH);
    }
    TestVolume(const TestVolume&) = delete;
    TestVolume& operator=(const TestVolume&) = delete;

    bool mounted() const { return mounted_; }
    bool setReadOnly(bool readOnly) {
        return ::mount("tmpfs", path_.constData(), "tmpfs", MS_REMOUNT | (readOnly ? MS_RDONLY : 0), "size=1m") == 0;
    }

private:
    QByteArray path_;
    bool mounted_ = false;
};
