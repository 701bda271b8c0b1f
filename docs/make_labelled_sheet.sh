#!/bin/bash
# Lays out the rendered frames of a run in a grid, each frame's number and
# values under it, read from the run's frame manifest (the tab-separated
# table: frame, scene, then one column per variable):
#
#   docs/make_labelled_sheet.sh MANIFEST [SHEET [COLUMNS]]
#
# Each frame is its scene file's name with .png for its extension, found
# beside the manifest; SHEET (default sheet.png, from the current folder)
# holds COLUMNS frames a row (default 6). Needs ImageMagick's montage and
# the DejaVu fonts (apt-get install imagemagick fonts-dejavu-core).
set -euo pipefail
if (($# < 1 || $# > 3)); then
  echo "usage: $0 MANIFEST [SHEET [COLUMNS]]" >&2
  exit 2
fi
manifest=$1
sheet=${2:-sheet.png}
columns=${3:-6}
case $columns in
'' | *[!0-9]* | 0)
  echo "$0: COLUMNS must be a whole number from 1: '$columns'" >&2
  exit 2
  ;;
esac
case $sheet in /*) ;; *) sheet=$PWD/$sheet ;; esac
folder=$(dirname -- "$manifest")

args=()
names=()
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
  frame=$folder/${fields[1]%.*}.png
  if [ ! -f "$frame" ]; then
    echo "$0: $manifest:$line_number: no frame $frame" >&2
    exit 1
  fi
  # The fields keep the manifest's \n and \\, which montage shows as a line
  # end and a backslash; a % would start one of its escapes. The label
  # begins with the frame's number, never with the @ that reads a file.
  label="frame ${fields[0]}"
  for ((i = 0; i < ${#names[@]}; ++i)); do
    label+=$'\n'"${names[i]} = ${fields[i + 2]}"
  done
  # The png: prefix reads the file as a PNG whatever its name looks like.
  args+=(-label "${label//%/%%}" "png:$frame")
done <"$manifest"
if ((${#args[@]} == 0)); then
  echo "$0: $manifest holds no frame" >&2
  exit 1
fi

montage -font DejaVu-Sans -pointsize 11 "${args[@]}" -tile "${columns}x" \
  -geometry +4+4 -background white -strip "png:$sheet"
echo "Wrote $sheet"
