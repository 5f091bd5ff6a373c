#!/usr/bin/env bash
# Seeds for pok_fuzz: two trainers with paged and unpaged POKEs.
set -u
corpus=$1
printf 'NInfinite lives\rM 8 35899 0 53\rZ 8 35900 201 0\rNTime\rM 3 $C000 0x10 7\rY\r' >"$corpus/trainers.pok"
exit 0
