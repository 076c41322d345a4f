/*
 * Sends TeX, Unicode symbols and unit powers through the one pass latexAndMath and compares the
 * spoken form. Replacements bring their own spaces, so the expected strings keep leading and
 * trailing blanks exactly as the pass leaves them.
 */
#include "Cases.h"
#include "speech_text/TextTidy.h"

using namespace Qt::StringLiterals;

namespace {

// Dollar signs around a formula vanish, but "$5 and $6" is money and stays. An unknown command
// such as \foo is dropped.
TEST(Math, TexAndDollarMathematics) {
    expectAll(
        {
            {"$x^2$", " x squared "},
            {"$e^{-x}$", " e to the power of -x "},
            {"$a<b$", " a < b "},
            {"costs $5 and $6", "costs $5 and $6"},
            {"$5", "$5"},
            {R"(\alpha + \beta)", " alpha + beta "},
            {R"($\Delta$ and \foo)", " delta and "},
            {R"(\frac{a}{b} and \sqrt{2})", " a over b and square root of 2 "},
            {R"($5\,\mathrm{km/s}$)", " 5 km/s "},
            {R"($\theta \leq \pi$)", " theta less than or equal to pi "},
            {"a~b", "a b"},
            {R"(M_\odot and M⊙ and L_{\odot})", " solar masses and solar masses and solar luminosities "},
            {R"(10^{12} M_\odot)", "10 to the power of 12 solar masses "},
            {R"(20 \mu as)", "20 microarcseconds "},
        },
        TextTidy::latexAndMath);
}

// Powers 2 and 3 have their own words, others become "to the power of"; a raised minus is spoken,
// a raised plus is not. Single-letter names before brackets read as functions, "log" does not.
TEST(Math, PowersSymbolsAndLetters) {
    expectAll(
        {
            {"E = mc^2", "E = mc squared"},
            {"V = a^3 and x^n", "V = a cubed and x to the power of n"},
            {u"m² and x³"_s, "m squared and x cubed"},
            {u"10⁻³ and 2⁺⁵ and x²³"_s, "10 to the power of minus 3 and 2 to the power of 5 and x to the power of 23"},
            {u"Ω"_s, " omega "},
            {u"µ"_s, " micro "},
            {u"α + β"_s, " alpha + beta "},
            {u"x ∈ ℝ"_s, "x in the real numbers "},
            {u"∀x ∃y"_s, " for all x there exists y"},
            {"f(x) and g(x, y) but log(x)", "f of x and g of x, y but log(x)"},
            {"a|b_c", "a b c"},
        },
        TextTidy::latexAndMath);
}

// A negative power reads as "per" only after a number or another unit: "x s^-1" has neither and
// keeps the general wording.
TEST(Math, NegativePowersOfUnits) {
    expectAll(
        {
            {"km s^-1", "km per second"},
            {u"5 km s⁻¹ Mpc⁻¹"_s, "5 km per second per megaparsec"},
            {"9.8 metres s^-2", "9.8 metres per second squared"},
            {"10 yr^{-1}", "10 per year"},
            {"300 K^-1", "300 per kelvin"},
            {"2 cm^-3", "2 per cubic centimetre"},
            {"x s^-1", "x s to the power of -1"},
            {"5 km^2", "5 km squared"},
        },
        TextTidy::latexAndMath);
}

}  // namespace
