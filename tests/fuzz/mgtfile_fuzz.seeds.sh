#!/usr/bin/env bash
# Seeds for mgtfile_fuzz made by libdsk: a blank MGT disk in MGT order, and the same in IMG order.
set -u
corpus=$1
command -v dskform >/dev/null 2>&1 || exit 0
dskform -type raw -format mgt800 "$corpus/blank.mgt" >/dev/null 2>&1
command -v dsktrans >/dev/null 2>&1 &&
  dsktrans -itype raw -format mgt800 "$corpus/blank.mgt" -otype rawoo "$corpus/blank.img" >/dev/null 2>&1
exit 0
