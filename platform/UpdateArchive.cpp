/*
 * Verifies an Ed25519 signature over a block of bytes, and unpacks a zip archive held in memory
 * into a new folder. The two are separate: unpack does not call isSigned, so the order is up to
 * the caller. Unpacking first reads all entries into memory and checks their paths, types and
 * links, then writes them in archive order. Throughout, an empty optional means success and a
 * string says what went wrong.
 */
#include "platform/UpdateArchive.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <filesystem>
#include <memory>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <zip.h>

namespace platform::UpdateArchive {
namespace {

namespace fs = std::filesystem;

const QString top = QStringLiteral("Quorvane.app/");

struct ZipCloser {
    // Discarding closes the archive without writing anything back, which suits one that is only
    // read.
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
    // The slash at the end of the prefix matters: without it a sibling folder whose name merely
    // begins the same would match. What follows the prefix is returned, so the bundle folder's own
    // entry gives an empty path.
    if (!name.startsWith(top) || name.contains('\\')) return std::nullopt;
    const QString rest = name.mid(top.size());
    for (const QString& part : rest.split('/', Qt::SkipEmptyParts))
        if (part == ".." || part == ".") return std::nullopt;
    return rest;
}

// Whether a link at path (inside the bundle) pointing at target stays inside it.
bool staysInside(const QString& path, const QString& target) {
    if (target.isEmpty() || target.startsWith('/')) return false;
    // The target is resolved as text from the link's own folder. For a link at "a/b", "../c"
    // becomes "c" and is accepted, while "../../c" becomes "../c" and is refused.
    const QString resolved = QDir::cleanPath(QFileInfo(path).path() + "/" + target);
    return resolved != ".." && !resolved.startsWith("../") && !resolved.startsWith('/');
}

struct Entry {
    QString path;
    mode_t mode = 0;
    QByteArray content;
};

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
    // Archives made on Unix keep the file mode in the upper 16 bits: attributes 0x81ED0000 give
    // 0100755, a regular file with permissions 0755. For other systems the mode is made up from
    // the name.
    entry.mode = system == ZIP_OPSYS_UNIX ? (attributes >> 16) : (name.endsWith('/') ? S_IFDIR | 0755 : S_IFREG | 0644);
    // A name ending in a slash is a folder whatever type its attributes claim; only the permission
    // bits are kept.
    if (name.endsWith('/')) entry.mode = S_IFDIR | (entry.mode & 0777);
    if (S_ISDIR(entry.mode)) return std::nullopt;
    std::unique_ptr<zip_file_t, decltype(&zip_fclose)> file(zip_fopen_index(archive, index, 0), zip_fclose);
    if (!file) return "unreadable entry " + name;
    entry.content.resize(qsizetype(stat.size));
    // A failed read returns -1 and a short one a smaller count, so both end here.
    if (zip_fread(file.get(), entry.content.data(), stat.size) != zip_int64_t(stat.size)) return "damaged entry " + name;
    // For a symbolic link the entry's content is the path it points to.
    if (S_ISLNK(entry.mode) && !staysInside(entry.path, QString::fromUtf8(entry.content)))
        return "link pointing outside " + name;
    if (!S_ISLNK(entry.mode) && !S_ISREG(entry.mode)) return "unsupported entry " + name;
    return std::nullopt;
}

std::optional<QString> write(const QString& target, const Entry& entry) {
    const QString path = target + "/" + entry.path;
    if (S_ISDIR(entry.mode)) return QDir().mkpath(path) ? std::nullopt : std::optional<QString>("cannot make " + path);
    // The archive need not list parent folders, or may list them after their files.
    QDir().mkpath(QFileInfo(path).path());
    std::error_code error;
    if (S_ISLNK(entry.mode)) {
        fs::create_symlink(entry.content.toStdString(), path.toStdString(), error);
        return error ? std::optional(QString::fromStdString(error.message())) : std::nullopt;
    }
    QFile file(path);
    // NewOnly fails on an existing file, so two file entries with the same path stop the unpacking
    // instead of the later one replacing the earlier.
    if (!file.open(QIODevice::NewOnly) || file.write(entry.content) != entry.content.size()) return "cannot write " + path;
    file.close();
    fs::permissions(path.toStdString(), fs::perms(entry.mode & 0777), error);
    return error ? std::optional(QString::fromStdString(error.message())) : std::nullopt;
}

// Every entry is read and checked before the first file is written.
std::optional<QString> unpackChecked(zip_t* archive, const QString& target) {
    std::vector<Entry> entries(size_t(zip_get_num_entries(archive, 0)));
    for (size_t i = 0; i < entries.size(); ++i)
        if (auto error = readEntry(archive, i, entries[i])) return error;
    // A link is checked where it lies, so nothing may be written through one.
    QSet<QString> links;
    // Paths are rejoined without empty parts so that "a//b" and "a/b" compare equal, here and in
    // the lookup below.
    for (const Entry& entry : entries)
        if (S_ISLNK(entry.mode)) links.insert(entry.path.split('/', Qt::SkipEmptyParts).join('/'));
    bool hasInfo = false;
    for (const Entry& entry : entries) {
        hasInfo = hasInfo || (entry.path == "Info.json" && S_ISREG(entry.mode));
        const QStringList parts = entry.path.split('/', Qt::SkipEmptyParts);
        // Only the proper parents are looked up: "a/b/c" tests "a" and "a/b". The full path is
        // left out, or each link would match itself.
        for (qsizetype n = 1; n < parts.size(); ++n)
            if (links.contains(parts.first(n).join('/'))) return "entry inside a link " + entry.path;
    }
    if (!hasInfo) return "no Quorvane.app/Info.json in the archive";
    if (!QDir().mkpath(target)) return "cannot make " + target;
    for (const Entry& entry : entries)
        if (auto error = write(target, entry)) return error;
    return std::nullopt;
}

}  // namespace

// A key that is not a valid raw Ed25519 public key yields no key object and so false. Ed25519 does
// its own hashing, which is why no digest is named and the data is passed in a single call.
bool isSigned(const QByteArray& data, const QByteArray& signature, const QByteArray& publicKey) {
    std::unique_ptr<EVP_PKEY, KeyFree> key(EVP_PKEY_new_raw_public_key(
        EVP_PKEY_ED25519, nullptr, reinterpret_cast<const unsigned char*>(publicKey.constData()), publicKey.size()));
    std::unique_ptr<EVP_MD_CTX, ContextFree> context(EVP_MD_CTX_new());
    if (!key || !context || EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1) return false;
    return EVP_DigestVerify(context.get(), reinterpret_cast<const unsigned char*>(signature.constData()),
                            signature.size(), reinterpret_cast<const unsigned char*>(data.constData()),
                            data.size()) == 1;
}

std::optional<QString> unpack(const QByteArray& data, const QString& target) {
    if (QFileInfo::exists(target)) return target + " exists";
    zip_error_t error;
    zip_error_init(&error);
    // The 0 leaves the buffer with the caller, so data must stay alive and unchanged until the
    // archive is closed.
    zip_source_t* source = zip_source_buffer_create(data.constData(), zip_uint64_t(data.size()), 0, &error);
    std::unique_ptr<zip_t, ZipCloser> archive(source ? zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error)
                                                     : nullptr);
    if (!archive) {
        // Opening takes over the source only when it succeeds; after a failure it still has to be
        // freed here.
        if (source) zip_source_free(source);
        // The text belongs to the error object, so it is copied before that is finalised.
        const QString reason = QString::fromUtf8(zip_error_strerror(&error));
        zip_error_fini(&error);
        return "not a zip archive: " + reason;
    }
    zip_error_fini(&error);
    const auto problem = unpackChecked(archive.get(), target);
    // An existing target was refused at the start, so this clears away a partly written bundle and
    // not an earlier one.
    if (problem) QDir(target).removeRecursively();
    return problem;
}

}  // namespace platform::UpdateArchive
