/*
 * Makes an update offer inside the test process and serves it. zipOf packs entries into archive
 * bytes, SigningKey signs them, feedOf writes the XML with the archive's URL, length and
 * signature, and FeedServer hands out both. The data sets the order: the server comes first
 * because its port is part of the archive's URL, and the archive must be packed before it can be
 * signed and measured. The server answers from Qt signals, so its thread has to run an event loop
 * while a client waits.
 */
#pragma once
// What the updater tests serve: an HTTP server on 127.0.0.1, an Ed25519 key pair, zip archives
// of a bundle, and the feed that names them.
#include <QHash>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryFile>
#include <QUrl>
#include <memory>
#include <openssl/evp.h>
#include <zip.h>

// Serves fixed files over HTTP/1.1 until stopped; then connections are refused.
class FeedServer : public QObject {
public:
    FeedServer() {
        // With no port given the system picks a free one, which url() reads back, so test runs
        // side by side do not collide.
        server_.listen(QHostAddress::LocalHost);
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                // The socket is also the context object, so the lambda that captures it is
                // disconnected when the socket is destroyed.
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { answer(socket); });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
    // The path is compared with the request target as sent, leading slash and query included. A
    // path also given to serveEndless gets the endless answer, as that table is asked first.
    void serve(const QString& path, const QByteArray& body) { files_[path] = body; }
    // Serves `start` and then `chunk` again and again, for as long as the client reads.
    void serveEndless(const QString& path, const QByteArray& start, const QByteArray& chunk) {
        endless_[path] = {start, chunk};
    }
    // The bytes of endless answers sent so far.
    qint64 endlessBytes() const { return endlessBytes_; }
    QUrl url(const QString& path) const {
        return QUrl(QString("http://127.0.0.1:%1%2").arg(server_.serverPort()).arg(path));
    }
    // A closed server reports port 0, so take any url() that is still needed before this call.
    void stop() { server_.close(); }
    // The requests answered so far.
    int requests() const { return answered_; }

private:
    // A request may arrive in pieces: the bytes are joined per socket, and nothing is answered
    // before the blank line that ends the header.
    void answer(QTcpSocket* socket) {
        QByteArray& request = requests_[socket];
        request += socket->readAll();
        if (!request.contains("\r\n\r\n")) return;
        // "GET /feed.xml HTTP/1.1" gives "/feed.xml"; a line without a second word gives an empty
        // path instead of an index error.
        const QString path = QString::fromLatin1(request.split(' ').value(1));
        // This ends the reference `request`, so the path had to be copied out before.
        requests_.remove(socket);
        ++answered_;
        if (endless_.contains(path)) return answerEndless(socket, endless_[path]);
        const bool found = files_.contains(path);
        const QByteArray body = files_.value(path);
        socket->write((found ? "HTTP/1.1 200 OK\r\n" : "HTTP/1.1 404 Not Found\r\n") + QByteArray("Content-Length: ") +
                      QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
        // Closes only after the bytes still waiting have been written.
        socket->disconnectFromHost();
    }

    void answerEndless(QTcpSocket* socket, const QPair<QByteArray, QByteArray>& body) {
        // Without a Content-Length the client can find the end of the body only by the connection
        // closing.
        socket->write("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + body.first);
        // Each report of written bytes triggers the next refill, and only while less than one
        // chunk is waiting. A client that stops reading therefore stops the refills, and memory
        // stays bounded. The count includes the header and the start.
        connect(socket, &QTcpSocket::bytesWritten, socket, [this, socket, chunk = body.second](qint64 written) {
            endlessBytes_ += written;
            if (socket->state() == QAbstractSocket::ConnectedState && socket->bytesToWrite() < chunk.size())
                socket->write(chunk);
        });
    }

    QTcpServer server_;
    QHash<QString, QByteArray> files_;
    QHash<QTcpSocket*, QByteArray> requests_;
    int answered_ = 0;
    QHash<QString, QPair<QByteArray, QByteArray>> endless_;
    qint64 endlessBytes_ = 0;
};

// An Ed25519 key pair made for the test.
class SigningKey {
public:
    SigningKey() {
        std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> context(
            EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr), EVP_PKEY_CTX_free);
        EVP_PKEY_keygen_init(context.get());
        // Allocates the key itself because key_ is still null; each SigningKey is a new pair, so a
        // second one gives signatures that do not match the first.
        EVP_PKEY_keygen(context.get(), &key_);
    }
    ~SigningKey() { EVP_PKEY_free(key_); }

    QByteArray publicKeyBase64() const {
        // A raw Ed25519 public key has 32 bytes, which become 44 characters of base64.
        QByteArray raw(32, 0);
        size_t size = raw.size();
        EVP_PKEY_get_raw_public_key(key_, reinterpret_cast<unsigned char*>(raw.data()), &size);
        return raw.toBase64();
    }
    QByteArray sign(const QByteArray& data) const {
        std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
        // The digest is null because Ed25519 does its own hashing; it also needs the one-shot
        // EVP_DigestSign rather than update calls.
        EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, key_);
        QByteArray signature(64, 0);
        size_t size = signature.size();
        EVP_DigestSign(context.get(), reinterpret_cast<unsigned char*>(signature.data()), &size,
                       reinterpret_cast<const unsigned char*>(data.constData()), data.size());
        return signature;
    }

private:
    EVP_PKEY* key_ = nullptr;
};

// One archive entry: a file with its mode, or a symbolic link to target.
struct ZipEntry {
    QString name;
    QByteArray content;
    // Type and permission bits as in st_mode: 0100755 is an executable file, 0120777 a link whose
    // content is its target.
    unsigned mode = 0100644;
};

inline QByteArray zipOf(const QList<ZipEntry>& entries) {
    QTemporaryFile file;
    file.open();
    const QString path = file.fileName() + ".zip";
    int error = 0;
    zip_t* archive = zip_open(path.toUtf8().constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    for (const ZipEntry& entry : entries) {
        const QByteArray name = entry.name.toUtf8();
        // libzip reads the buffer only in zip_close and then releases it with free(), hence a
        // malloc copy per entry. The extra byte keeps the allocation from having size zero for
        // empty content.
        auto* copy = static_cast<char*>(malloc(size_t(entry.content.size()) + 1));
        memcpy(copy, entry.content.constData(), size_t(entry.content.size()));
        zip_source_t* source = zip_source_buffer(archive, copy, zip_uint64_t(entry.content.size()), 1);
        const zip_int64_t index = zip_file_add(archive, name.constData(), source, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8);
        // Unix modes sit in the upper 16 bits of the attributes: 0100644 becomes 0x81A40000.
        zip_file_set_external_attributes(archive, zip_uint64_t(index), 0, ZIP_OPSYS_UNIX,
                                         zip_uint32_t(entry.mode) << 16);
    }
    zip_close(archive);
    QFile zipped(path);
    zipped.open(QIODevice::ReadOnly);
    const QByteArray data = zipped.readAll();
    zipped.remove();
    return data;
}

// A feed with one item for build `version` whose archive is at `archive`.
inline QByteArray feedOf(qint64 version, const QUrl& archive, qint64 length, const QByteArray& signature) {
    // Each arg() fills every place with the lowest number left: version 7 gives build 7 and the
    // short version 0.7. Escaping keeps an "&" in the URL from breaking the XML.
    return QString(R"(<?xml version="1.0" encoding="utf-8"?>
<rss version="2.0" xmlns:sparkle="http://www.andymatuschak.org/xml-namespaces/sparkle">
  <channel>
    <title>Quorvane</title>
    <item>
      <title>Quorvane 0.%1</title>
      <sparkle:version>%1</sparkle:version>
      <sparkle:shortVersionString>0.%1</sparkle:shortVersionString>
      <description><![CDATA[<ul><li>Better voices.</li></ul>]]></description>
      <enclosure url="%2" length="%3" type="application/zip" sparkle:edSignature="%4"/>
    </item>
  </channel>
</rss>
)")
        .arg(version)
        .arg(archive.toString().toHtmlEscaped())
        .arg(length)
        .arg(QString::fromLatin1(signature.toBase64()))
        .toUtf8();
}
