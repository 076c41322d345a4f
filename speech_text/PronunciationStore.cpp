/*
 * Stores the pronunciation list as a JSON array and rewrites sentences by it. apply() reads the
 * list again through rules() and all(), joins the words into one pattern, then searches the rules
 * a second time for the text of each match, so pattern() and replacement() must agree on what a
 * rule matches. Nothing is cached here between calls.
 */
#include "speech_text/PronunciationStore.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <optional>

#include "platform/Unicode.h"
#include "reading/Prefs.h"
#include "speech_text/Regex.h"
#include "speech_text/TextTidy.h"

namespace PronunciationStore {
namespace {

using platform::Unicode;

std::optional<QUuid> uuid(const QJsonValue& value) {
    if (!value.isString()) return std::nullopt;
    const QString text = value.toString();
    const QUuid id = QUuid::fromString(text);
    // fromString takes other forms too, such as one in braces, so the id must survive a round
    // trip. Either case passes: setAll writes upper case, while toString gives lower.
    if (text.size() != 36 || id.toString(QUuid::WithoutBraces).compare(text, Qt::CaseInsensitive) != 0)
        return std::nullopt;
    return id;
}

std::optional<Pronunciation> decode(const QJsonValue& value) {
    const QJsonObject o = value.toObject();
    const std::optional<QUuid> id = uuid(o.value("id"));
    if (!value.isObject() || !id || !o.value("word").isString() || !o.value("sayAs").isString()) return std::nullopt;
    return Pronunciation{*id, o.value("word").toString(), o.value("sayAs").toString()};
}

struct Rule {
    QString word;
    QString say;
    qsizetype length;
    bool anyCase;
};

std::vector<Rule> rules() {
    std::vector<Rule> out;
    for (const Pronunciation& p : all()) {
        const QString word = Unicode::trimSpacesAndTabs(p.word).toString();
        const QString say = Unicode::trimSpacesAndTabs(p.sayAs).toString();
        if (word.isEmpty() || say.isEmpty()) continue;
        // A word typed all in lower case matches in any case, one with a capital only as typed:
        // "polish" covers "Polish", but not the reverse.
        out.push_back({word, say, Unicode::characterCount(word), word == word.toLower()});
    }
    // ICU takes the first alternative that fits, so "New York City" must stand before "New York".
    // The stable sort lets the earlier of two entries for the same word win.
    std::stable_sort(out.begin(), out.end(), [](const Rule& a, const Rule& b) { return a.length > b.length; });
    return out;
}

QString pattern(const std::vector<Rule>& rules) {
    QStringList pieces;
    for (const Rule& r : rules) {
        const QString escaped = Regex::escape(r.word);
        pieces << (r.anyCase ? "(?i:" + escaped + ")" : escaped);
    }
    // The lookarounds keep "cat" out of "concat" and "cats", and pass over a word directly after
    // "[" or before "]", as in inline mark-up.
    return R"((?<![\[\w])(?:)" + pieces.join('|') + R"()(?![\w\]]))";
}

std::optional<QString> replacement(const std::vector<Rule>& rules, const QString& matched) {
    const QString lower = matched.toLower();
    for (const Rule& r : rules) {
        if (r.word != matched && !(r.anyCase && r.word == lower)) continue;
        // Phonemes need at least one character between the slashes. Any other text is a
        // respelling, so "VESS-kah" comes back as "vess kah".
        if (r.say.startsWith('/') && r.say.endsWith('/') && Unicode::characterCount(r.say) > 2)
            return TextTidy::markup(matched, r.say.mid(1, r.say.size() - 2));
        return r.say.toLower().replace('-', ' ');
    }
    return std::nullopt;
}

}  // namespace

QList<Pronunciation> all() {
    const std::optional<QByteArray> data = Prefs::pronunciations();
    if (!data) return {};
    const QJsonDocument doc = QJsonDocument::fromJson(*data);
    if (!doc.isArray()) return {};
    QList<Pronunciation> list;
    for (const QJsonValue& value : doc.array()) {
        std::optional<Pronunciation> p = decode(value);
        // One entry that does not decode empties the whole result, rather than shortening it.
        if (!p) return {};
        list << *p;
    }
    return list;
}

void setAll(const QList<Pronunciation>& list) {
    QJsonArray array;
    for (const Pronunciation& p : list)
        array.append(
            QJsonObject{{"id", p.id.toString(QUuid::WithoutBraces).toUpper()}, {"word", p.word}, {"sayAs", p.sayAs}});
    Prefs::pronunciations.set(QJsonDocument(array).toJson(QJsonDocument::Compact));
}

QString apply(const QString& sentence) {
    const std::vector<Rule> list = rules();
    if (list.empty()) return sentence;
    const std::unique_ptr<icu::RegexPattern> compiled = Regex::compile(pattern(list));
    if (!compiled) return sentence;
    return Regex::rewrite(sentence, *compiled,
                          [&](const Regex::Match& m) { return replacement(list, m.text(sentence)); });
}

}  // namespace PronunciationStore
