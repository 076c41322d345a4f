/*
 * Checks how the list of pronunciations is kept as JSON in a preference and how its entries
 * replace words in a text. Tests write either through PronunciationStore::setAll or as raw bytes
 * into the preference, then read back with all() or apply(). The preference is shared by all the
 * tests here, so the fixture removes it after each one.
 */
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

#include "Print.h"
#include "reading/Prefs.h"
#include "speech_text/PronunciationStore.h"

using namespace Qt::StringLiterals;

namespace {

class Pronunciations : public testing::Test {
protected:
    // GoogleTest runs this even when an ASSERT has ended the test early, so no list is left for
    // the next test.
    void TearDown() override { Prefs::pronunciations.remove(); }

    // The ids are random because the matching tests compare only the resulting text.
    static void list(const std::vector<std::pair<QString, QString>>& entries) {
        QList<Pronunciation> l;
        for (const auto& [word, say] : entries) l << Pronunciation{QUuid::createUuid(), word, say};
        PronunciationStore::setAll(l);
    }
};

TEST_F(Pronunciations, StoredAsJsonWithUpperCaseIds) {
    const Pronunciation p{QUuid::fromString(u"6f1c2b1e-3d4a-4b5c-8d9e-0a1b2c3d4e5f"_s), "Veska", "VESS-kah"};
    PronunciationStore::setAll({p});
    const QJsonArray stored = QJsonDocument::fromJson(*Prefs::pronunciations()).array();
    // ASSERT and not EXPECT, since the lines below read the first element.
    ASSERT_EQ(stored.size(), 1);
    const QJsonObject o = stored[0].toObject();
    // QJsonObject returns its keys sorted, so this holds whatever the order of writing, and it
    // also fails on an extra key.
    EXPECT_EQ(o.keys(), QStringList({"id", "sayAs", "word"}));
    EXPECT_EQ(o.value("id").toString(), "6F1C2B1E-3D4A-4B5C-8D9E-0A1B2C3D4E5F");
    EXPECT_EQ(PronunciationStore::all(), QList<Pronunciation>({p}));
}

// One bad element discards the whole list: the last row has a valid entry followed by 3 and still
// reads as empty.
TEST_F(Pronunciations, UnreadableDataReadsAsEmptyAndStaysStored) {
    const QByteArray id = R"("id": "6F1C2B1E-3D4A-4B5C-8D9E-0A1B2C3D4E5F")";
    const std::vector<QByteArray> bad{
        "not json",
        R"({"id": "x"})",
        "[{" + id + R"(, "word": "a"}])",
        R"([{"id": "6F1C2B1E", "word": "a", "sayAs": "b"}])",
        "[{" + id + R"(, "word": 5, "sayAs": "b"}])",
        "[{" + id + R"(, "word": "a", "sayAs": "b"}, 3])",
    };
    for (const QByteArray& data : bad) {
        Prefs::pronunciations.set(data);
        EXPECT_TRUE(PronunciationStore::all().isEmpty()) << data.toStdString();
        // Reading must not write: the bytes are the same after all() has failed to parse them.
        EXPECT_EQ(Prefs::pronunciations(), data);
        EXPECT_EQ(PronunciationStore::apply("a b"), "a b");
    }
    // An unknown key, unlike a missing or mistyped one, does no harm.
    Prefs::pronunciations.set("[{" + id + R"(, "word": "a", "sayAs": "b", "more": 1}])");
    EXPECT_EQ(PronunciationStore::all().size(), 1);
}

// An entry in lower case matches any case, one with a capital only its own spelling. So with both
// "Ab" and "ab" listed, "AB" falls to "ab". Longer entries win over shorter ones wherever they
// stand in the list, and blank ones are skipped. Sounds between slashes become mark-up around the
// word as written in the text; "//" holds none and is inserted as plain text.
TEST_F(Pronunciations, MatchingRules) {
    struct Case {
        std::vector<std::pair<QString, QString>> entries;
        QString in;
        QString out;
    };
    const std::vector<Case> cases{
        {{}, "Colour me", "Colour me"},
        {{{"  ", "x"}, {"word", " \t"}}, "word", "word"},
        {{{"colour", "kullur"}}, "Colour, COLOUR and colour", "kullur, kullur and kullur"},
        {{{"Veska", "VESS-kah"}}, "Veska, veska, VESKA", "vess kah, veska, VESKA"},
        {{{"read", u"/ɹˈɛd/"_s}}, "Read it", u"[Read](/ɹˈɛd/) it"_s},
        {{{"read", "//"}}, "read it", "// it"},
        {{{"New York", "new york"}, {"New York City", "big apple"}},
         "New York City and New York",
         "big apple and new york"},
        {{{"Veska", "VESS-kah"}}, "Veskas [Veska] Veska's", "Veskas [Veska] vess kah's"},
        {{{u" Veska\u00A0"_s, " VESS-kah\t"}}, "Veska", "vess kah"},
        {{{"e.g.", "for example"}}, "e.g. E.G. eXgX", "for example for example eXgX"},
        {{{"Ab", "one"}, {"ab", "two"}}, "Ab ab AB", "one two two"},
        {{{"C++", "see plus plus"}}, "C++ and c++", "see plus plus and c++"},
        {{{"line\nbreak", "x"}}, "line\nbreak", "x"},
    };
    for (const Case& c : cases) {
        list(c.entries);
        EXPECT_EQ(PronunciationStore::apply(c.in), c.out) << c.in.toStdString();
    }
}

}  // namespace
