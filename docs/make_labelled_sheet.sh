#!/bin/bash
# Lays out the rendered frames of a run in a grid, each frame's number and
# values under it, read from the run's frame manifest (the tab-separated
# table: frame, scene, then one column per variable):
#
#   docs/make_labelled_sheet.sh MANIFEST [SHEET [COLUMNS]]
#
# Each frame is its scene file's name with .png for its last extension
# (or .png added when it has none), read from the current folder, where
# korvel and the renderer ran, as korvel-status reads it; the manifest may
# stand in any folder. SHEET (default sheet.png) holds COLUMNS frames a row
# (default 6). A label shows only the columns
# whose values vary across the frames; a line above the grid names the
# others with their values. When exactly two columns vary and the frames
# are every combination of their values, the grid holds one row per value
# of the one that changes slowest (unless COLUMNS says otherwise) and the
# line above names the two axes. Needs ImageMagick's
# montage and the DejaVu fonts (apt-get install imagemagick
# fonts-dejavu-core).
set -euo pipefail
if (($# < 1 || $# > 3)); then
  echo "usage: $0 MANIFEST [SHEET [COLUMNS]]" >&2
  exit 2
fi
manifest=$1
sheet=${2:-sheet.png}
columns=${3:-}
case ${3-6} in
'' | *[!0-9]* | 0)
  echo "$0: COLUMNS must be a whole number from 1: '${3-}'" >&2
  exit 2
  ;;
esac
case $sheet in /*) ;; *) sheet=$PWD/$sheet ;; esac

# Sets unescaped to the field $1 with the manifest's escapes \t, \n and
# \\ read back; fails at any other backslash.
unescape() {
  local field=$1
  unescaped=""
  while [[ $field == *\\* ]]; do
    unescaped+=${field%%\\*}
    field=${field#*\\}
    case ${field:0:1} in
    t) unescaped+=$'\t' ;;
    n) unescaped+=$'\n' ;;
    \\) unescaped+='\' ;;
    *) return 1 ;;
    esac
    field=${field:1}
  done
  unescaped+=$field
}

names=()
frames=()  # per row: its number, then the frame's file
values=()  # per row, one after another: its value of each column
line_number=0
while IFS= read -r line || [ -n "$line" ]; do
  line_number=$((line_number + 1))
  # Split at each tab: an empty field stays a field.
  fields=()
  rest=$line
  while [[ $rest == *$'\t'* ]]; do
    fields+=("${rest%%$'\t'*}")
    rest=${rest#*$'\t'}
  done
  fields+=("$rest")
  if ((line_number == 1)); then
    if [ "${fields[0]:-}" != frame ] || [ "${fields[1]:-}" != scene ]; then
      echo "$0: $manifest: the header must begin with 'frame', 'scene'" >&2
      exit 1
    fi
    names=("${fields[@]:2}")
    continue
  fi
  if ((${#fields[@]} != ${#names[@]} + 2)); then
    echo "$0: $manifest:$line_number: ${#fields[@]} fields for" \
      "the header's $((${#names[@]} + 2))" >&2
    exit 1
  fi
  if ! unescape "${fields[1]}"; then
    echo "$0: $manifest:$line_number: the scene field holds a backslash" \
      "that is no escape of a manifest (\\t, \\n or \\\\)" >&2
    exit 1
  fi
  # The last extension is the part from the last dot of the last path
  # component, unless that dot begins the component.
  if [[ ${unescaped##*/} == ?*.* ]]; then
    frame=${unescaped%.*}.png
  else
    frame=$unescaped.png
  fi
  if [ ! -f "$frame" ]; then
    echo "$0: $manifest:$line_number: no frame $frame" >&2
    exit 1
  fi
  frames+=("${fields[0]}" "$frame")
  values+=("${fields[@]:2}")
done <"$manifest"
rows=$((${#frames[@]} / 2))
if ((rows == 0)); then
  echo "$0: $manifest holds no frame" >&2
  exit 1
fi
width=${#names[@]}

# The columns whose values vary across the rows, and the others.
varying=()
constant=()
for ((c = 0; c < width; ++c)); do
  kind=constant
  for ((r = 1; r < rows; ++r)); do
    if [ "${values[r * width + c]}" != "${values[c]}" ]; then
      kind=varying
      break
    fi
  done
  if [ $kind = varying ]; then varying+=("$c"); else constant+=("$c"); fi
done

# Prints the distinct values of column $1 in the order they come.
distinct() {
  local r v seen=$'\n'
  for ((r = 0; r < rows; ++r)); do
    v=${values[r * width + $1]}
    if [[ $seen != *$'\n'"$v"$'\n'* ]]; then
      seen+="$v"$'\n'
      printf '%s\n' "$v"
    fi
  done
}

# Whether the rows are every combination of the values of columns $1 and
# $2, the second's changing fastest; sets down and across to their values.
every_combination() {
  mapfile -t down < <(distinct "$1")
  mapfile -t across < <(distinct "$2")
  ((${#down[@]} * ${#across[@]} == rows)) || return 1
  local r
  for ((r = 0; r < rows; ++r)); do
    [ "${values[r * width + $1]}" = "${down[r / ${#across[@]}]}" ] || return 1
    [ "${values[r * width + $2]}" = "${across[r % ${#across[@]}]}" ] || return 1
  done
}

# Two varying columns whose rows are every combination of their values:
# one row of the grid per value of the one that changes slowest.
axes=""
if ((${#varying[@]} == 2)); then
  for pair in "${varying[0]} ${varying[1]}" "${varying[1]} ${varying[0]}"; do
    read -r slow fast <<<"$pair"
    if every_combination "$slow" "$fast"; then
      if [[ -z $columns || $columns == "${#across[@]}" ]]; then
        columns=${#across[@]}
        axes="down: ${names[slow]}, across: ${names[fast]}"
      fi
      break
    fi
  done
fi
columns=${columns:-6}

# The fields keep the manifest's \n and \\, which montage shows as a line
# end and a backslash; a % would start one of its escapes. A label begins
# with the frame's number, never with the @ that reads a file, and so does
# the title, with a blank.
args=()
for ((r = 0; r < rows; ++r)); do
  label="frame ${frames[2 * r]}"
  for c in "${varying[@]}"; do
    label+=$'\n'"${names[c]} = ${values[r * width + c]}"
  done
  # The png: prefix reads the file as a PNG whatever its name looks like.
  args+=(-label "${label//%/%%}" "png:${frames[2 * r + 1]}")
done
title=""
for c in "${constant[@]}"; do
  title+="${title:+, }${names[c]} = ${values[c]}"
done
if [ -n "$axes" ]; then title+="${title:+$'\n'}$axes"; fi
if [ -n "$title" ]; then args+=(-title " ${title//%/%%}"); fi

montage -font DejaVu-Sans -pointsize 11 "${args[@]}" -tile "${columns}x" \
  -geometry +4+4 -background white -strip "png:$sheet"
echo "Wrote $sheet"
