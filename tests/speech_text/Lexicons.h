#pragma once
// Loads word-fix tables for a test: small files written into a temporary folder, or the bundle's.
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QVariantMap>

#include "speech_text/WordFixes.h"

struct Lexicons {
    // Every variable is set, so a table without a file here stays empty.
    static void loadFixture(const QTemporaryDir& dir, const QVariantMap& gold, const QVariantMap& silver,
                            const QVariantMap& extra = {}, const QVariantMap& curated = {}) {
        write(dir.filePath("lexicons/us_gold.json"), gold);
        write(dir.filePath("lexicons/us_silver.json"), silver);
        write(dir.filePath("CMUExtra.json"), extra);
        write(dir.filePath("Curated.json"), curated);
        load(dir.filePath("lexicons"), dir.filePath("CMUExtra.json"), dir.filePath("Curated.json"));
    }
    static void load(const QString& lexiconDir, const QString& extra, const QString& curated) {
        WordFixes::unload();
        qputenv("QUORVANE_LEXICON_DIR", lexiconDir.toUtf8());
        qputenv("QUORVANE_CMU_EXTRA", extra.toUtf8());
        qputenv("QUORVANE_CURATED", curated.toUtf8());
        WordFixes::prepare();
        clearOverrides();
    }
    // The bundle's own files.
    static void loadBundle() {
        WordFixes::unload();
        clearOverrides();
        WordFixes::prepare();
    }
    static void clearOverrides() {
        qunsetenv("QUORVANE_LEXICON_DIR");
        qunsetenv("QUORVANE_CMU_EXTRA");
        qunsetenv("QUORVANE_CURATED");
    }
    // An empty map writes no file.
    static void write(const QString& path, const QVariantMap& content) {
        if (content.isEmpty()) return;
        writeBytes(path, QJsonDocument(QJsonObject::fromVariantMap(content)).toJson());
    }
    static void writeBytes(const QString& path, const QByteArray& bytes) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QSaveFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        f.commit();
    }
};
