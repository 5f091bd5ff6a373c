#!/usr/bin/env bash
# A small SCL archive with a program and a code file as a seed for sclfile_fuzz.
set -u
corpus=$1
{
  printf 'SINCLAIR\002'
  printf 'prog    B\054\001\054\001\001'
  printf 'code    C\000\200\000\002\002'
  head -c 300 /dev/zero | tr '\0' 'p'; printf '\200\252\012\000'; head -c 208 /dev/zero
  head -c 512 /dev/zero | tr '\0' 'c'
  printf '\000\000\000\000'
} >"$corpus/small.scl"
exit 0
