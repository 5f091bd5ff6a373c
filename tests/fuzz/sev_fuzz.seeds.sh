#!/usr/bin/env bash
# Seeds for sev_fuzz: a version 0.8 file of two frames of 20 x 12 pixels and a version 0.0 file.
set -u
corpus=$1
{ printf 'Sev\000\000\010\002\000\001\000\024\000\014\000'; head -c 204 /dev/urandom; } >"$corpus/frames.sev"
{ printf 'Sev\000\000\000\001\000\000\000\010\000\010\000'; head -c 9 /dev/urandom; } >"$corpus/old.sev"
exit 0
