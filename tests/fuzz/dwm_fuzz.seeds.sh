#!/usr/bin/env bash
# Seeds for dwm_fuzz: a map of a 32 x 16 base with one element at two places, and a picture.
set -u
corpus=$1
rows() { for _ in $(seq "$1"); do printf '%s\r\n' "$2"; done; }
{
  printf '[Base DWP picture]\r\nDapplewisp image\r\n\r\n'
  rows 16 00000000111111110000000011111111
  printf '\r\n'; rows 2 '38 07 47 0F'
  printf '[Map positions]\r\n\r\n(0,0),(24,8)\r\n\r\n[Map DWP picture]\r\nDapplewisp image\r\n\r\n'
  rows 8 11110000; printf '\r\n47\r\n'
} >"$corpus/map.dwm"
{ printf 'Dapplewisp extended image\r\n\r\n'; rows 4 0110100101101001; printf '\r\n'; rows 2 '07 38'; } >"$corpus/picture.dwp"
exit 0
