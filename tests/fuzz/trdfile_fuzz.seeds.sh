#!/usr/bin/env bash
# A seed for trdfile_fuzz made by scl2trd from a small SCL archive with a program and a code file.
set -u
corpus=$1
command -v scl2trd >/dev/null 2>&1 || exit 0
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
{
  printf 'SINCLAIR\002'
  printf 'prog    B\054\001\054\001\001'
  printf 'code    C\000\200\000\002\002'
  head -c 300 /dev/zero | tr '\0' 'p'; printf '\200\252\012\000'; head -c 208 /dev/zero
  head -c 512 /dev/zero | tr '\0' 'c'
  printf '\000\000\000\000'
} >"$work/in.scl"
scl2trd "$work/in.scl" "$corpus/scl2trd.trd" >/dev/null 2>&1
exit 0
