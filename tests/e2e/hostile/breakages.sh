# Ways of breaking a data file, for hostileInputs.sh. Each break_<kind> <file> <argument> replaces
# one file of a symlinked assets/ tree (the link itself, never what it points to) in the current
# directory.

# breakFiles <working directory> <kind> <argument> <file...>: breaks every file given (patterns
# are expanded inside the working directory).
breakFiles() {
  local work=$1 kind=$2 argument=$3
  shift 3
  (
    cd "$work" || exit 1
    local pattern file
    for pattern in "$@"; do
      for file in $pattern; do
        [ -e "$file" ] || [ -L "$file" ] || { echo "no file $file to break" >&2; exit 1; }
        "break_$kind" "$file" "$argument" || exit 1
      done
    done
  )
}

break_missing() { rm -f "$1"; }

break_empty() { rm -f "$1" && : >"$1"; }

break_directory() { rm -f "$1" && mkdir "$1"; }

# A FIFO that nothing ever writes to: reading it would wait forever.
break_fifo() { rm -f "$1" && mkfifo "$1"; }

# break_padded <file> <bytes>: an empty JSON object followed by spaces, that many bytes in all.
break_padded() {
  rm -f "$1" && { printf '{}' && head -c "$(($2 - 2))" /dev/zero | tr '\0' ' '; } >"$1"
}

# break_text <file> <content>: the file holds exactly the given text.
break_text() { rm -f "$1" && printf '%s' "$2" >"$1"; }

# break_truncated <file> <bytes>: only the first bytes of the file's content are left.
break_truncated() {
  local content
  content=$(head -c "$2" "$1") && rm -f "$1" && printf '%s' "$content" >"$1"
}

# nestedArrays <depth>: that many opening brackets, then as many closing ones.
nestedArrays() {
  local opening closing
  opening=$(printf '%*s' "$1" '' | tr ' ' '[')
  closing=$(printf '%*s' "$1" '' | tr ' ' ']')
  printf '%s%s' "$opening" "$closing"
}

break_nestedArrays() { rm -f "$1" && nestedArrays "$2" >"$1"; }

# Writes the bytes that a string of hexadecimal digits spells.
hexBytes() {
  local hex=$1 escaped="" i
  for ((i = 0; i < ${#hex}; i += 2)); do escaped+="\\x${hex:i:2}"; done
  printf '%b' "$escaped"
}

# The CRC-32 of a chunk's type and data (given in hexadecimal), in hexadecimal, big-endian as PNG
# stores it: gzip's trailer holds the same CRC-32 of its input, little-endian.
chunkCrc() {
  hexBytes "$1" | gzip -c | tail -c 8 | head -c 4 | od -An -tx1 | tr -d ' \n' |
    sed -E 's/(..)(..)(..)(..)/\4\3\2\1/'
}

# break_pngHeader <file> <width>x<height>: a PNG that declares the given size in a well-formed
# header (8-bit RGBA) and holds no image data at all.
break_pngHeader() {
  local width=${2%x*} height=${2#*x} ihdr
  ihdr=$(printf '49484452%08x%08x0806000000' "$width" "$height")
  rm -f "$1" && hexBytes "89504e470d0a1a0a0000000d${ihdr}$(chunkCrc "$ihdr")0000000049454e44ae426082" >"$1"
}

# break_largeImage <file> <width>x<height>: a real image of that size, in one flat colour.
break_largeImage() {
  rm -f "$1" && convert -size "$2" xc:'#806040' "PNG32:$1"
}
