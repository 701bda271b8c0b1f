#!/bin/sh
# Checks that Korvel installs and packages, run by CTest from a build folder:
#   package_test.sh install BUILD SOURCE CMAKE   cmake --install into a prefix
#   package_test.sh manual  SOURCE               the manual pages render cleanly
#   package_test.sh deb     BUILD SOURCE CPACK VERSION
#                                                the .deb, unpacked with dpkg -x
#   package_test.sh lintian BUILD VERSION        lintian finds nothing in it
# VERSION is the project's version, which names the .deb.
# Ends with 0 when the check passes, 77 (reported as skipped) when a tool it
# needs is missing, anything else on failure.
set -eu

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

skip() {
  echo "SKIPPED: $*"
  exit 77
}

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# Runs $1 with no argument: it must print the usage text of the freshly built
# korvel in $2 and end with status 10.
check_usage() {
  status=0
  "$1" >"$scratch/got" || status=$?
  [ "$status" -eq 10 ] || fail "$1 without arguments ended with $status, not 10"
  status=0
  "$2" >"$scratch/want" || status=$?
  cmp -s "$scratch/got" "$scratch/want" || fail "$1 prints another usage text"
}

# Runs korvel $1 on the small ball example and compares its output and scene
# files with those of the built korvel $2.
check_example_run() {
  for who in got want; do
    mkdir "$scratch/$who-run"
    cp "$source/examples/ball.dat" "$source/examples/ball.arr" "$scratch/$who-run"
  done
  (cd "$scratch/got-run" && "$1" /Dball /Aball /C3 /Oball /IDKB >out) ||
    fail "$1 /Dball /Aball /C3 /Oball /IDKB failed"
  (cd "$scratch/want-run" && "$2" /Dball /Aball /C3 /Oball /IDKB >out) ||
    fail "the built korvel failed on the ball example"
  for file in out ball1.dat ball2.dat ball3.dat; do
    cmp -s "$scratch/got-run/$file" "$scratch/want-run/$file" ||
      fail "$1 wrote another $file than the built korvel"
  done
}

# Runs korvel-keys $1 on the sweep example and compares the array file it
# writes to standard output with that of the built korvel-keys $2.
check_keys_run() {
  "$1" -o - "$source/examples/sweep.key" >"$scratch/got-keys" ||
    fail "$1 -o - sweep.key failed"
  "$2" -o - "$source/examples/sweep.key" >"$scratch/want-keys" ||
    fail "the built korvel-keys failed on the sweep example"
  cmp -s "$scratch/got-keys" "$scratch/want-keys" ||
    fail "$1 wrote another array file than the built korvel-keys"
}

# Runs korvel-status $1 on a manifest of two frames, one done and one
# missing, and compares its summary and status with those of the built
# korvel-status $2.
check_status_run() {
  for who in got want; do
    mkdir "$scratch/$who-status"
    printf 'frame\tscene\n1\ta.pov\n2\tb.pov\n' >"$scratch/$who-status/m.tsv"
    : >"$scratch/$who-status/a.pov"
    cp "$source/docs/contact-sheet.png" "$scratch/$who-status/a.png"
  done
  status=0
  (cd "$scratch/got-status" && "$1" m.tsv >out) || status=$?
  [ "$status" -eq 1 ] || fail "$1 m.tsv ended with $status, not 1"
  (cd "$scratch/want-status" && "$2" m.tsv >out) || true
  cmp -s "$scratch/got-status/out" "$scratch/want-status/out" ||
    fail "$1 printed another summary than the built korvel-status"
  [ "$(cat "$scratch/got-status/out")" = "$(printf 'done 1: 1\nmissing 1: 2')" ] ||
    fail "$1 printed $(cat "$scratch/got-status/out")"
}

mode=$1
case $mode in
install)
  build=$2 source=$3 cmake=$4
  "$cmake" --install "$build" --prefix "$scratch/prefix" >/dev/null
  for program in korvel korvel-keys korvel-status; do
    [ -x "$scratch/prefix/bin/$program" ] || fail "no bin/$program"
    cmp -s "$scratch/prefix/share/man/man1/$program.1" "$source/$program.1" ||
      fail "share/man/man1/$program.1 is not the manual page"
  done
  check_usage "$scratch/prefix/bin/korvel" "$build/korvel"
  check_example_run "$scratch/prefix/bin/korvel" "$build/korvel"
  check_keys_run "$scratch/prefix/bin/korvel-keys" "$build/korvel-keys"
  check_status_run "$scratch/prefix/bin/korvel-status" "$build/korvel-status"
  ;;
manual)
  source=$2
  command -v groff >/dev/null || skip "groff is not installed"
  # Every warning groff can give, and no line wider than 80 columns.
  for page in korvel.1 korvel-keys.1 korvel-status.1; do
    groff -man -Tutf8 -ww -rLL=80n -z "$source/$page" 2>"$scratch/warnings"
    [ ! -s "$scratch/warnings" ] ||
      fail "groff warns on $page: $(cat "$scratch/warnings")"
    groff -man -Tutf8 -P-cbou -rLL=80n "$source/$page" >"$scratch/page" 2>&1
    wide=$(awk 'length > 80 { n++ } END { print n + 0 }' "$scratch/page")
    [ "$wide" -eq 0 ] || fail "$wide lines of $page exceed 80 columns"
  done
  ;;
deb)
  build=$2 source=$3 cpack=$4 version=$5
  command -v dpkg-deb >/dev/null || skip "dpkg-deb is not installed"
  command -v dpkg-shlibdeps >/dev/null ||
    skip "dpkg-shlibdeps is not installed (package dpkg-dev)"
  out="$build/package-test"
  rm -rf "$out"
  (cd "$build" && "$cpack" -G DEB -B "$out" >"$scratch/cpack.log" 2>&1) ||
    fail "cpack failed: $(cat "$scratch/cpack.log")"
  deb=$(ls "$out"/korvel_"$version"_*.deb) ||
    fail "no korvel_${version}_*.deb made"
  [ "$(dpkg-deb -f "$deb" Package)" = korvel ] || fail "Package is not korvel"
  [ "$(dpkg-deb -f "$deb" Version)" = "$version" ] ||
    fail "Version is not $version"
  case $(dpkg-deb -f "$deb" Maintainer) in
  "the Korvel developers <"*">") ;;
  *) fail "Maintainer is not the Korvel developers" ;;
  esac
  dpkg-deb -f "$deb" Depends | grep -q libc6 || fail "no dependency on libc6"
  dpkg -x "$deb" "$scratch/root"
  root="$scratch/root/usr"
  check_usage "$root/bin/korvel" "$build/korvel"
  check_example_run "$root/bin/korvel" "$build/korvel"
  check_keys_run "$root/bin/korvel-keys" "$build/korvel-keys"
  check_status_run "$root/bin/korvel-status" "$build/korvel-status"
  for page in korvel.1 korvel-keys.1 korvel-status.1; do
    gzip -dc "$root/share/man/man1/$page.gz" | cmp -s - "$source/$page" ||
      fail "usr/share/man/man1/$page.gz is not the manual page"
  done
  cmp -s "$root/share/doc/korvel/copyright" "$source/LICENSE" ||
    fail "usr/share/doc/korvel/copyright is not the licence"
  gzip -t "$root/share/doc/korvel/changelog.gz" || fail "bad changelog.gz"
  ;;
lintian)
  build=$2 version=$3
  command -v lintian >/dev/null || skip "lintian is not installed"
  deb=$(ls "$build"/package-test/korvel_"$version"_*.deb 2>/dev/null) ||
    skip "no package to check (the package_deb test made none)"
  lintian --fail-on error,warning "$deb" >"$scratch/tags" 2>&1 ||
    fail "lintian: $(cat "$scratch/tags")"
  grep -E '^[EW]: ' "$scratch/tags" && fail "lintian reports the tags above"
  ;;
*)
  fail "unknown check $mode"
  ;;
esac
echo "ok: $mode"
