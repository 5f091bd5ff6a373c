# Seed makers shared by the NAME.seeds.sh scripts: the readers of one format (the whole image and the
# single file in it) are fed the same seeds. Each maker writes into the corpus folder given and makes
# nothing when the peer tools it needs are absent.

# Blank +3 images of the four libdsk formats in both layouts, and a disk with files put on it by
# cpmtools.
plus3_dsk_seeds() {
  local corpus=$1 work type format image
  command -v dskform >/dev/null 2>&1 || return 0
  for type in dsk edsk; do
    for format in pcw180 pcw720 cpcsys cpcdata; do
      dskform -type "$type" -format "$format" "$corpus/$type-$format.dsk" >/dev/null 2>&1
    done
  done
  command -v cpmcp >/dev/null 2>&1 || return 0
  work=$(mktemp -d)
  head -c 20000 /dev/zero | tr '\0' 'x' >"$work/big.bin"
  printf 'hello' >"$work/five.txt"
  for type in dsk edsk; do
    image="$corpus/files-$type.dsk"
    dskform -type "$type" -format pcw180 "$image" >/dev/null 2>&1
    cpmcp -f pcw -T "$type" "$image" "$work/big.bin" "$work/five.txt" 0: >/dev/null 2>&1
  done
  rm -rf "$work"
}

# A small SCL archive with a program and a code file, on standard output.
small_scl() {
  printf 'SINCLAIR\002'
  printf 'prog    B\054\001\054\001\001'
  printf 'code    C\000\200\000\002\002'
  head -c 300 /dev/zero | tr '\0' 'p'; printf '\200\252\012\000'; head -c 208 /dev/zero
  head -c 512 /dev/zero | tr '\0' 'c'
  printf '\000\000\000\000'
}

# The small SCL archive made a TR-DOS image by scl2trd.
scl2trd_seed() {
  local corpus=$1 work
  command -v scl2trd >/dev/null 2>&1 || return 0
  work=$(mktemp -d)
  small_scl >"$work/in.scl"
  scl2trd "$work/in.scl" "$corpus/scl2trd.trd" >/dev/null 2>&1
  rm -rf "$work"
}

# A blank MGT disk made by libdsk in MGT order, and the same in IMG order.
blank_mgt_seeds() {
  local corpus=$1
  command -v dskform >/dev/null 2>&1 || return 0
  dskform -type raw -format mgt800 "$corpus/blank.mgt" >/dev/null 2>&1
  command -v dsktrans >/dev/null 2>&1 &&
    dsktrans -itype raw -format mgt800 "$corpus/blank.mgt" -otype rawoo "$corpus/blank.img" >/dev/null 2>&1
  return 0
}

# A map of a 32 x 16 base with one element at two places (map.dwm), and a picture (picture.dwp);
# each file starts with the printf format given (empty for none).
dapplewisp_seeds() {
  local corpus=$1 mapHead=$2 pictureHead=$3
  rows() { for _ in $(seq "$1"); do printf '%s\r\n' "$2"; done; }
  {
    printf "$mapHead"
    printf '[Base DWP picture]\r\nDapplewisp image\r\n\r\n'
    rows 16 00000000111111110000000011111111
    printf '\r\n'; rows 2 '38 07 47 0F'
    printf '[Map positions]\r\n\r\n(0,0),(24,8)\r\n\r\n[Map DWP picture]\r\nDapplewisp image\r\n\r\n'
    rows 8 11110000; printf '\r\n47\r\n'
  } >"$corpus/map.dwm"
  {
    printf "$pictureHead"
    printf 'Dapplewisp extended image\r\n\r\n'; rows 4 0110100101101001; printf '\r\n'; rows 2 '07 38'
  } >"$corpus/picture.dwp"
}
