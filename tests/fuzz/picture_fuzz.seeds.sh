#!/usr/bin/env bash
# Seeds for picture_fuzz: (two bytes of cell counts first, then) a map of a 32 x 16 base with one element at two places, and a picture.
set -u
. "$(dirname "${BASH_SOURCE[0]}")/seedhelpers.sh"
dapplewisp_seeds "$1" '\004\002' '\001\001'
exit 0
