#!/usr/bin/env bash
# Writes the codec fixtures from independent tools: coreutils base64 and basenc, and Python's
# binascii and urllib. Run it from this folder; the outputs are committed.
set -euo pipefail
cd "$(dirname "$0")"

python3 - <<'PY'
import random
open('all-bytes.bin', 'wb').write(bytes(range(256)))
open('random-1000.bin', 'wb').write(random.Random(20261213).randbytes(1000))
text = (
    "Grüße aus Köln = greetings from Cologne\n"
    "\tindented line with a tab and a trailing space \n"
    + "A long line of plain words that goes on well beyond the seventy-six character limit "
      "of quoted-printable lines, so that it needs soft line breaks in more than one place.\n"
    "Prices: 5 € = 5 EUR, 100% sure; a=b, c==d\n"
    "last line without a line break"
)
open('text.bin', 'wb').write(text.encode('utf-8'))
PY

for f in all-bytes random-1000 text; do
    # Vexlor puts no line break after the last line.
    base64 -w 76 "$f.bin" | head -c -1 >"$f.b64"
    basenc --base16 -w 0 "$f.bin" >"$f.b16"
    python3 -c '
import binascii, sys, urllib.parse
data = open(sys.argv[1], "rb").read()
open(sys.argv[2], "wb").write(binascii.b2a_qp(data, quotetabs=False, istext=True, header=False))
open(sys.argv[3], "wb").write(urllib.parse.quote_from_bytes(data, safe="").encode("ascii"))
' "$f.bin" "$f.qp" "$f.url"
done
