#include "Cases.h"
#include "Lexicons.h"
#include "speech_text/TextTidy.h"

using namespace Qt::StringLiterals;

namespace {

class WholeSentences : public testing::Test {
protected:
    static void SetUpTestSuite() { Lexicons::loadBundle(); }
    static void TearDownTestSuite() { WordFixes::unload(); }
};

TEST_F(WholeSentences, PassesCombine) {
    expectAll(
        {
            {"On 2024-03-05 she paid $5 million.",
             "On March five, two thousand twenty four she paid five million dollars."},
            {"The car reached 100 km/h in 1905.", "The car reached one hundred kilometres per hour in nineteen oh five."},
            {"Henry VIII died in 1547.", "Henry the eighth died in fifteen forty seven."},
            {"Visit www.example.com at 5:00 for 20% off.",
             "Visit w w w dot example dot com at five o'clock for twenty percent off."},
        },
        TextTidy::apply);
}

}  // namespace
