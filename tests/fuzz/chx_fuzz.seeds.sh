#!/usr/bin/env bash
# Seeds for chx_fuzz: a font of the space (1 x 1 coloured) and code 65 (2 x 1 transparent).
set -u
corpus=$1
python3 - "$corpus/font.chx" <<'PY' 2>/dev/null || true
import os, struct, sys
head = bytearray(b"CHX\0\0" + bytes(512))
struct.pack_into("<H", head, 5 + 2 * 32, 517)
struct.pack_into("<H", head, 5 + 2 * 65, 517 + 12)
body = bytes([0, 1, 1]) + os.urandom(9) + bytes([1, 2, 1]) + os.urandom(16)
open(sys.argv[1], "wb").write(bytes(head) + body)
PY
exit 0
