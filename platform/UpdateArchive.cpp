/*
 * Verifies an Ed25519 signature over an archive's bytes, and reads a zip held in memory into a
 * list of entries that can be checked as a whole and then written out. check() and unpack() share
 * the same reading path: open the zip, read each entry with its path and mode, then test the links
 * against one another. Nothing reaches the disk until that path has succeeded for the entire
 * archive. Neither of them looks at the signature, so a caller that needs it must call isSigned()
 * first.
 */
#include "platform/UpdateArchive.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <filesystem>
#include <memory>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <zip.h>

namespace platform::UpdateArchive {
namespace {

namespace fs = std::filesystem;

const QString top = QStringLiteral("Quorvane.app/");

// Discarding closes the archive without writing anything back, which fits one opened only for
// reading.
struct ZipCloser {
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
struct KeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct ContextFree {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

// The entry's path inside the bundle, or none when it would leave it.
std::optional<QString> inside(const QString& name) {
    // The prefix test also rules out absolute names. The entry for the top folder itself passes
    // and gives an empty path, which write() turns into the target folder.
    if (!name.startsWith(top) || name.contains('\\')) return std::nullopt;
    const QString rest = name.mid(top.size());
    // Parts are compared whole, so "Quorvane.app/a/../b" is refused while a file named "a..b" is
    // accepted.
    for (const QString& part : rest.split('/', Qt::SkipEmptyParts))
        if (part == ".." || part == ".") return std::nullopt;
    return rest;
}

// For a symbolic link, content holds the path it points to; for a folder it stays empty.
struct Entry {
    QString path;
    mode_t mode = 0;
    QByteArray content;
};

// Fills entry and returns none, or returns what is wrong with it.
std::optional<QString> readEntry(zip_t* archive, zip_uint64_t index, Entry& entry) {
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(archive, index, 0, &stat) != 0) return "unreadable entry";
    const QString name = QString::fromUtf8(stat.name);
    const auto path = inside(name);
    if (!path) return "unsafe entry " + name;
    entry.path = *path;
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    zip_file_get_external_attributes(archive, index, 0, &system, &attributes);
    // Archives made on Unix keep the file mode in the upper 16 bits of the attributes: 0x81ED0000
    // gives 0x81ED, which is octal 100755, a regular file with run bits. For other systems the
    // mode is made up from the name.
    entry.mode = system == ZIP_OPSYS_UNIX ? (attributes >> 16) : (name.endsWith('/') ? S_IFDIR | 0755 : S_IFREG | 0644);
    // A trailing slash decides that the entry is a folder, whatever type its attributes name; only
    // the permission bits are kept.
    if (name.endsWith('/')) entry.mode = S_IFDIR | (entry.mode & 0777);
    if (S_ISDIR(entry.mode)) return std::nullopt;
    std::unique_ptr<zip_file_t, decltype(&zip_fclose)> file(zip_fopen_index(archive, index, 0), zip_fclose);
    if (!file) return "unreadable entry " + name;
    entry.content.resize(qsizetype(stat.size));
    // A short read or a read error both differ from the stated size, so a partly read entry is not
    // kept.
    if (zip_fread(file.get(), entry.content.data(), stat.size) != zip_int64_t(stat.size))
        return "damaged entry " + name;
    // Devices, pipes, sockets and entries without a file type end here, so write() has only
    // folders, links and regular files to handle.
    if (!S_ISLNK(entry.mode) && !S_ISREG(entry.mode)) return "unsupported entry " + name;
    return std::nullopt;
}

std::optional<QString> write(const QString& target, const Entry& entry) {
    const QString path = target + "/" + entry.path;
    if (S_ISDIR(entry.mode)) return QDir().mkpath(path) ? std::nullopt : std::optional<QString>("cannot make " + path);
    // An archive need not list a folder before the files in it, or at all.
    QDir().mkpath(QFileInfo(path).path());
    std::error_code error;
    if (S_ISLNK(entry.mode)) {
        fs::create_symlink(entry.content.toStdString(), path.toStdString(), error);
        return error ? std::optional(QString::fromStdString(error.message())) : std::nullopt;
    }
    // NewOnly fails on a path that exists already, so a second entry of the same name is an error
    // instead of replacing the first.
    QFile file(path);
    if (!file.open(QIODevice::NewOnly) || file.write(entry.content) != entry.content.size())
        return "cannot write " + path;
    file.close();
    // The mask drops the set-user-ID, set-group-ID and sticky bits: 0104755 becomes 0755.
    fs::permissions(path.toStdString(), fs::perms(entry.mode & 0777), error);
    return error ? std::optional(QString::fromStdString(error.message())) : std::nullopt;
}

using Links = QHash<QString, QString>;  // a link's path in the bundle, its target

// Follows target from the folder `at` (inside the bundle), through every link of the archive on
// the way, as the file system will once they are all written; where it ends, or none when it
// leaves the bundle or goes round more than `budget` links.
std::optional<QStringList> resolve(const Links& links, QStringList at, const QString& target, int& budget) {
    // An absolute target leaves the bundle by definition, and an empty one names nothing.
    if (target.isEmpty() || target.startsWith('/')) return std::nullopt;
    for (const QString& part : target.split('/', Qt::SkipEmptyParts)) {
        if (part == ".") continue;
        if (part == "..") {
            // An empty list is the bundle's top, so one more step up would leave it. From folder
            // "a", "../c" ends at "c", while "../../c" is refused.
            if (at.isEmpty()) return std::nullopt;
            at.removeLast();
            continue;
        }
        at.append(part);
        const auto link = links.constFind(at.join('/'));
        if (link == links.constEnd()) continue;
        if (--budget < 0) return std::nullopt;
        // A link's target is relative to the folder that holds the link, so its own name comes off
        // before following it. The budget is passed by reference, so nested links draw on the same
        // count and a loop comes to an end.
        at.removeLast();
        const auto through = resolve(links, at, *link, budget);
        if (!through) return std::nullopt;
        at = *through;
    }
    return at;
}

struct Contents {
    std::vector<Entry> entries;
    QByteArray info;  // Info.json
};

// Every entry read and checked; what is wrong, or none.
std::optional<QString> readChecked(zip_t* archive, Contents& contents) {
    std::vector<Entry>& entries = contents.entries;
    entries.resize(size_t(zip_get_num_entries(archive, 0)));
    for (size_t i = 0; i < entries.size(); ++i)
        if (auto error = readEntry(archive, i, entries[i])) return error;
    // Keys are joined again from their parts so that doubled slashes vanish: "a//b" is stored as
    // "a/b", the form resolve() and the check below look up.
    Links links;
    for (const Entry& entry : entries)
        if (S_ISLNK(entry.mode))
            links.insert(entry.path.split('/', Qt::SkipEmptyParts).join('/'), QString::fromUtf8(entry.content));
    for (auto link = links.constBegin(); link != links.constEnd(); ++link) {
        int budget = 40;  // as the kernel's limit on links followed
        QStringList folder = link.key().split('/');
        folder.removeLast();
        if (!resolve(links, folder, *link, budget)) return "link pointing outside " + top + link.key();
    }
    // A link is checked where it lies, so nothing may be written through one.
    for (const Entry& entry : entries) {
        if (entry.path == "Info.json" && S_ISREG(entry.mode)) contents.info = entry.content;
        const QStringList parts = entry.path.split('/', Qt::SkipEmptyParts);
        // Just the folders above the entry are looked up, not the entry itself, or every link
        // would refuse itself. For "a/b/c" these are "a" and "a/b".
        for (qsizetype n = 1; n < parts.size(); ++n)
            if (links.contains(parts.first(n).join('/'))) return "entry inside a link " + entry.path;
    }
    if (contents.info.isNull()) return "no Quorvane.app/Info.json in the archive";
    return std::nullopt;
}

struct Opened {
    std::unique_ptr<zip_t, ZipCloser> archive;
    QString problem;
};

// The zip source reads straight from data without copying it, so data must outlive the opened
// archive.
Opened open(const QByteArray& data) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(data.constData(), zip_uint64_t(data.size()), 0, &error);
    Opened opened{std::unique_ptr<zip_t, ZipCloser>(
                      source ? zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error) : nullptr),
                  {}};
    if (!opened.archive) {
        // An opened archive owns its source and frees it; after a failed open it is still ours to
        // free.
        if (source) zip_source_free(source);
        opened.problem = "not a zip archive: " + QString::fromUtf8(zip_error_strerror(&error));
    }
    zip_error_fini(&error);
    return opened;
}

std::optional<QString> read(const QByteArray& data, Contents& contents) {
    const Opened opened = open(data);
    if (!opened.archive) return opened.problem;
    return readChecked(opened.archive.get(), contents);
}

}  // namespace

bool isSigned(const QByteArray& data, const QByteArray& signature, const QByteArray& publicKey) {
    std::unique_ptr<EVP_PKEY, KeyFree> key(EVP_PKEY_new_raw_public_key(
        EVP_PKEY_ED25519, nullptr, reinterpret_cast<const unsigned char*>(publicKey.constData()), publicKey.size()));
    std::unique_ptr<EVP_MD_CTX, ContextFree> context(EVP_MD_CTX_new());
    // A key of the wrong length gives no key object, and so false. No digest is named because
    // Ed25519 does its own hashing.
    if (!key || !context || EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        return false;
    // Only 1 means a match; a mismatch and an error are other values, some of them negative, so
    // the result must not be used as a plain truth value.
    return EVP_DigestVerify(context.get(), reinterpret_cast<const unsigned char*>(signature.constData()),
                            signature.size(), reinterpret_cast<const unsigned char*>(data.constData()),
                            data.size()) == 1;
}

Checked check(const QByteArray& data) {
    Contents contents;
    if (auto problem = read(data, contents)) return {*problem, 0};
    const QJsonValue build = QJsonDocument::fromJson(contents.info).object().value("CFBundleVersion");
    // The build has to be a JSON string holding a whole number: "120" gives 120, while "1.2" or a
    // bare JSON number gives 0.
    return {std::nullopt, build.toString().toLongLong()};
}

std::optional<QString> unpack(const QByteArray& data, const QString& target) {
    // This must come before anything is made, since a later failure removes target with all it
    // holds.
    if (QFileInfo::exists(target)) return target + " exists";
    Contents contents;
    if (auto problem = read(data, contents)) return problem;
    if (!QDir().mkpath(target)) return "cannot make " + target;
    for (const Entry& entry : contents.entries) {
        if (auto problem = write(target, entry)) {
            QDir(target).removeRecursively();
            return problem;
        }
    }
    return std::nullopt;
}

}  // namespace platform::UpdateArchive
