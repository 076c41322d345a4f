#pragma once
// A downloaded update: a zip of Quorvane.app, checked against the feed's length and Ed25519
// signature before anything is unpacked, then unpacked without ever writing outside the target.
#include <QByteArray>
#include <QString>
#include <optional>

namespace platform::UpdateArchive {

// Whether the signature is the Ed25519 signature of data by the key (32 raw bytes).
bool isSigned(const QByteArray& data, const QByteArray& signature, const QByteArray& publicKey);

// Unpacks the archive's "Quorvane.app/" into target (which must not exist), keeping the entries'
// run bits. Refuses absolute paths, "..", links that lead outside the bundle (also through other
// links), entries under a link and archives without Info.json; target is then removed again.
// None on success, else what is wrong.
std::optional<QString> unpack(const QByteArray& data, const QString& target);

// Every entry checked as unpack() checks them, without writing anything: what is wrong, or the
// build number ("CFBundleVersion") its Info.json names (0 when it names none).
struct Checked {
    std::optional<QString> problem;
    qint64 build = 0;
};
Checked check(const QByteArray& data);

}  // namespace platform::UpdateArchive
