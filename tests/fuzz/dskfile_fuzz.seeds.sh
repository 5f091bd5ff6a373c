#!/usr/bin/env bash
# Seeds for dskfile_fuzz made by libdsk and cpmtools: blank images of the four formats in both layouts,
# and a +3 disk with files on it. Nothing is made when the tools are absent.
set -u
corpus=$1
command -v dskform >/dev/null 2>&1 || exit 0
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for type in dsk edsk; do
  for format in pcw180 pcw720 cpcsys cpcdata; do
    dskform -type "$type" -format "$format" "$corpus/$type-$format.dsk" >/dev/null 2>&1
  done
done
if command -v cpmcp >/dev/null 2>&1; then
  head -c 20000 /dev/zero | tr '\0' 'x' >"$work/big.bin"
  printf 'hello' >"$work/five.txt"
  for type in dsk edsk; do
    image="$corpus/files-$type.dsk"
    dskform -type "$type" -format pcw180 "$image" >/dev/null 2>&1
    cpmcp -f pcw -T "$type" "$image" "$work/big.bin" "$work/five.txt" 0: >/dev/null 2>&1
  done
fi
exit 0
