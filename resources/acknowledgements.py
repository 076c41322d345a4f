#!/usr/bin/env python3
"""Writes Acknowledgements.json: every library Quorvane links and every data set the bundle
carries, with its licence and the full notice texts from the installed packages' copyright
files and the LICENSE files beside the data.

usage: acknowledgements.py DOC_DIR DATA_DIR OUTPUT
"""
import json
import os
import sys

# (name, licence, notice files): "doc:" files lie under DOC_DIR (/usr/share/doc), "data:" under DATA_DIR.
PARTS = [
    ("Qt", "LGPL-3.0 or GPL-2.0", ["doc:libqt6core6/copyright"]),
    ("ICU", "Unicode License", ["doc:libicu72/copyright"]),
    ("LibTorch", "BSD-3-Clause", ["doc:libtorch1.13/copyright"]),
    ("OpenBLAS", "BSD-3-Clause", ["doc:libopenblas0-openmp/copyright"]),
    ("GNU OpenMP runtime", "GPL-3.0-or-later with GCC Runtime Library Exception", ["doc:libgomp1/copyright"]),
    ("FFTW", "GPL-2.0-or-later", ["doc:libfftw3-single3/copyright"]),
    ("libzip", "BSD-3-Clause", ["doc:libzip4/copyright"]),
    ("OpenSSL", "Apache-2.0", ["doc:libssl3/copyright"]),
    ("eSpeak NG", "GPL-3.0-or-later", ["doc:libespeak-ng1/copyright"]),
    ("Rubber Band Library", "GPL-2.0-or-later", ["doc:librubberband2/copyright"]),
    ("PulseAudio client library", "LGPL-2.1-or-later", ["doc:libpulse0/copyright"]),
    ("AT-SPI2", "LGPL-2.1-or-later", ["doc:libatspi2.0-0/copyright"]),
    ("GLib", "LGPL-2.1-or-later", ["doc:libglib2.0-0/copyright"]),
    ("libX11", "MIT/X11", ["doc:libx11-6/copyright"]),
    ("libXtst", "MIT/X11", ["doc:libxtst6/copyright"]),
    ("libxcb", "MIT/X11", ["doc:libxcb1/copyright"]),
    ("JSON for Modern C++", "MIT", ["doc:nlohmann-json3-dev/copyright"]),
    ("Kokoro-82M voices", "Apache-2.0", ["data:voice/LICENSE-kokoro"]),
    ("misaki lexicons", "Apache-2.0", ["data:lexicons/LICENSE-misaki"]),
    ("CMU Pronouncing Dictionary", "BSD-2-Clause", ["data:cmudict/LICENSE"]),
]


def notice(source, doc_dir, data_dir):
    kind, path = source.split(":", 1)
    full = os.path.join(doc_dir if kind == "doc" else data_dir, path)
    try:
        with open(full, encoding="utf-8") as f:
            text = f.read().strip()
    except OSError as error:
        sys.exit(f"acknowledgements: the notice file {full} is missing ({error.strerror}); "
                 "install the package that carries it (scripts/setup) or fix QUORVANE_DATA_DIR")
    if not text:
        sys.exit(f"acknowledgements: the notice file {full} is empty")
    return text


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    doc_dir, data_dir, output = sys.argv[1:]
    parts = [{"name": name, "license": licence, "notices": [notice(s, doc_dir, data_dir) for s in sources]}
             for name, licence, sources in PARTS]
    with open(output + ".tmp", "w", encoding="utf-8") as f:
        json.dump(parts, f, ensure_ascii=False, indent=1)
    os.replace(output + ".tmp", output)


if __name__ == "__main__":
    main()
