#pragma once
// A small tmpfs mounted on a folder, that the test can make read-only and writable again, or
// fill up; unmounted whatever the test does. Mounting needs the right to (root here); tests skip without it.
#include <QDir>
#include <QFile>
#include <QString>
#include <sys/mount.h>

class TestVolume {
public:
    explicit TestVolume(const QString& folder) : folder_(folder), path_(folder.toLocal8Bit()) {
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

    // Takes every free block, so that the next write that needs one fails with "No space left on device".
    bool fill() {
        QFile filler(folder_ + "/.filler");
        if (!filler.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) return false;
        const QByteArray block(4096, 'x');
        while (filler.write(block) == block.size()) {}
        return filler.write("x", 1) != 1;
    }

private:
    QString folder_;
    QByteArray path_;
    bool mounted_ = false;
};
