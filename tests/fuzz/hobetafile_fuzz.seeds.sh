#!/usr/bin/env bash
# A Hobeta code file of one sector (checksum over its 15 head bytes) as a seed for hobetafile_fuzz.
set -u
corpus=$1
command -v python3 >/dev/null 2>&1 || exit 0
python3 - "$corpus/one.\$c" <<'PY'
import sys
head = b"code    C" + bytes([0, 0x80, 5, 0, 0, 1])
s = sum(257 * b + i for i, b in enumerate(head)) & 0xFFFF
open(sys.argv[1], "wb").write(head + bytes([s & 0xFF, s >> 8]) + b"hello" + bytes(251))
PY
exit 0
