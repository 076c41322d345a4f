#!/usr/bin/env python3
"""Writes CMUExtra.json: the words of the CMU Pronouncing Dictionary that neither US lexicon
holds, with their first pronunciation converted from ARPAbet to the converter's alphabet.

usage: cmu_extra.py CMUDICT US_GOLD US_SILVER OUT
"""
import json
import sys

VOWELS = {
    "AA": "ɑ", "AE": "æ", "AO": "ɔ", "AW": "W", "AY": "I", "EH": "ɛ", "EY": "A",
    "IH": "ɪ", "IY": "i", "OW": "O", "OY": "Y", "UH": "ʊ", "UW": "u",
}
CONSONANTS = {
    "B": "b", "CH": "ʧ", "D": "d", "DH": "ð", "F": "f", "G": "ɡ", "HH": "h", "JH": "ʤ",
    "K": "k", "L": "l", "M": "m", "N": "n", "NG": "ŋ", "P": "p", "R": "ɹ", "S": "s",
    "SH": "ʃ", "T": "t", "TH": "θ", "V": "v", "W": "w", "Y": "j", "Z": "z", "ZH": "ʒ",
}
STRESS = {"0": "", "1": "ˈ", "2": "ˌ"}


def phoneme(symbol):
    """One ARPAbet symbol; the stress mark goes right before the vowel."""
    base, digit = symbol.rstrip("012"), symbol[len(symbol.rstrip("012")):]
    if base in CONSONANTS and not digit:
        return CONSONANTS[base]
    stress = STRESS.get(digit)
    if stress is None:
        raise ValueError(f"unknown ARPAbet symbol {symbol}")
    if base == "AH":
        return stress + ("ə" if not stress else "ʌ")
    if base == "ER":
        return stress + ("ə" if not stress else "ɜ") + "ɹ"
    if base in VOWELS:
        return stress + VOWELS[base]
    raise ValueError(f"unknown ARPAbet symbol {symbol}")


def entries(path):
    """(word, symbols) for the first pronunciation of each word."""
    seen = set()
    with open(path, encoding="utf-8") as f:
        for line in f:
            fields = line.split("#", 1)[0].split()
            if len(fields) < 2 or "(" in fields[0] or fields[0] in seen:
                continue
            seen.add(fields[0])
            yield fields[0], fields[1:]


def main(cmudict, gold, silver, out):
    known = set()
    for path in (gold, silver):
        with open(path, encoding="utf-8") as f:
            known.update(key.lower() for key in json.load(f))
    extra = {word: "".join(phoneme(s) for s in symbols)
             for word, symbols in entries(cmudict) if word.lower() not in known}
    with open(out, "w", encoding="utf-8") as f:
        json.dump(extra, f, ensure_ascii=False, sort_keys=True, separators=(",", ":"))


if __name__ == "__main__":
    if len(sys.argv) != 5:
        sys.exit(__doc__)
    main(*sys.argv[1:])
