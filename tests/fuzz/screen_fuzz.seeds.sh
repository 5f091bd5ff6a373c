#!/usr/bin/env bash
# Seeds for screen_fuzz: the first byte is the MLT flag, then screens of the sizes with a kind.
set -u
corpus=$1
for size in 6912 6976 12288 12352 12289 12353 6144 9216; do
  { printf '\000'; head -c "$size" /dev/urandom; } >"$corpus/screen-$size"
done
{ printf '\001'; head -c 12352 /dev/urandom; } >"$corpus/mlt-12352"
exit 0
