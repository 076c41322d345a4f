/*
 * Holds the spoken names of Greek letters for greekNames, which puts them in place of the
 * characters, and for commandWords, which searches the values for the name of a TeX command.
 */
#include "speech_text/TextTidyTables.h"

namespace TextTidy {

// Each key is one UTF-16 unit, so a capital needs its own entry. The names must stay lower-case,
// since commandWords compares them with a lower-cased command: "Omega" finds "omega". A character
// without an entry passes through greekNames unchanged.
const QHash<QChar, QString>& greek() {
    static const QHash<QChar, QString> names{
        {QChar(0x03B1), "alpha"}, {QChar(0x03B2), "beta"},  {QChar(0x03B3), "gamma"},   {QChar(0x0393), "gamma"},
        {QChar(0x03B4), "delta"}, {QChar(0x0394), "delta"}, {QChar(0x03B5), "epsilon"}, {QChar(0x03F5), "epsilon"},
        {QChar(0x03B6), "zeta"},  {QChar(0x03B7), "eta"},   {QChar(0x03B8), "theta"},   {QChar(0x0398), "theta"},
        {QChar(0x03B9), "iota"},  {QChar(0x03BA), "kappa"}, {QChar(0x03BB), "lambda"},  {QChar(0x039B), "lambda"},
        {QChar(0x03BC), "mu"},    {QChar(0x03BD), "nu"},    {QChar(0x03BE), "xi"},      {QChar(0x039E), "xi"},
        {QChar(0x03C0), "pi"},    {QChar(0x03A0), "pi"},    {QChar(0x03C1), "rho"},     {QChar(0x03C3), "sigma"},
        {QChar(0x03A3), "sigma"}, {QChar(0x03C4), "tau"},   {QChar(0x03C5), "upsilon"}, {QChar(0x03C6), "phi"},
        {QChar(0x03D5), "phi"},   {QChar(0x03A6), "phi"},   {QChar(0x03C7), "chi"},     {QChar(0x03C8), "psi"},
        {QChar(0x03A8), "psi"},   {QChar(0x03C9), "omega"}, {QChar(0x03A9), "omega"},
    };
    return names;
}

}  // namespace TextTidy
