#!/usr/bin/env bash
# The checks of the Debian package, each one a test (cmake/packaging.cmake
# registers them; the first makes the package the others check):
#
#   check_package.sh build OUT_DIR BUILD_DIR     the package of BUILD_DIR into OUT_DIR (CPack)
#   check_package.sh CHECK OUT_DIR SOURCE_DIR    one check of the package in OUT_DIR
#
# CHECK is contents, lintian, desktop-entry, appstream, installed or
# file-types. A tool a check needs that is missing skips it (status 77);
# scripts/setup installs them all.
set -euo pipefail

check=$1
out=$2
source_dir=${3:-}

fail() { echo "FAIL: $*" >&2; exit 1; }
need() {
  for tool in "$@"; do
    command -v "$tool" >/dev/null 2>&1 || { echo "skipped: $tool is not installed (scripts/setup installs it)"; exit 77; }
  done
}

if [ "$check" = build ]; then
  need cpack dpkg-shlibdeps
  start=$SECONDS
  rm -rf "$out"
  cpack -G DEB --config "$source_dir/CPackConfig.cmake" -B "$out" >"$out.log" 2>&1 || { cat "$out.log"; fail "cpack"; }
  rm -rf "$out/_CPack_Packages"
  echo "package made in $((SECONDS - start)) s: $(ls "$out"/*.deb)"
  exit 0
fi

need dpkg-deb
shopt -s nullglob
debs=("$out"/skelvar_*.deb)
[ ${#debs[@]} -eq 1 ] || fail "expected one package in $out, found ${#debs[@]}"
deb=${debs[0]}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
root=$scratch/root
dpkg-deb -x "$deb" "$root"

field() { dpkg-deb -f "$deb" "$1"; }
version=$(field Version)
desktop=$root/usr/share/applications/skelvar.desktop
mime=$root/usr/share/mime/packages/skelvar.xml
thumbnailer=$root/usr/share/thumbnailers/skelvar.thumbnailer
metainfo=("$root"/usr/share/metainfo/*.metainfo.xml)

# "W x H" of a PNG file (from its header), or nothing for another file.
png_size() {
  [ "$(head -c 8 "$1" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] || return 0
  od -An -tu1 -j16 -N8 "$1" | awk '{print $1*16777216 + $2*65536 + $3*256 + $4 " x " $5*16777216 + $6*65536 + $7*256 + $8}'
}

# The values of one key of a desktop-style file, one a line.
entry_values() { sed -n "s/^$2=//p" "$1" | tr ';' '\n' | sed '/^$/d'; }

case "$check" in
contents)
  listing=$(dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./|/|')
  expected=(
    /usr/bin/skelvar /usr/bin/skelvar-cli /usr/bin/skelvar-thumbnailer
    /usr/share/applications/skelvar.desktop /usr/share/mime/packages/skelvar.xml
    /usr/share/thumbnailers/skelvar.thumbnailer
    /usr/share/icons/hicolor/scalable/apps/skelvar.svg
    /usr/share/man/man1/skelvar.1.gz /usr/share/man/man1/skelvar-cli.1.gz /usr/share/man/man1/skelvar-thumbnailer.1.gz
    /usr/share/bash-completion/completions/skelvar-cli
    /usr/share/doc/skelvar/copyright /usr/share/doc/skelvar/changelog.gz
  )
  for px in 16 22 24 32 48 64 128 256 512; do expected+=("/usr/share/icons/hicolor/${px}x${px}/apps/skelvar.png"); done
  for path in "${expected[@]}"; do
    grep -qx "$path" <<<"$listing" || fail "$path is not in the package"
  done
  [ ${#metainfo[@]} -eq 1 ] || fail "no software centre entry under /usr/share/metainfo"
  for px in 16 22 24 32 48 64 128 256 512; do
    size=$(png_size "$root/usr/share/icons/hicolor/${px}x${px}/apps/skelvar.png")
    [ "$size" = "$px x $px" ] || fail "the ${px}px icon is '$size'"
  done
  # Anything installed outside /usr is a mistake of the install rules.
  if grep -v '^/usr\(/\|$\)' <<<"$listing" | grep -vx '/'; then fail "files outside /usr"; fi
  [ "$(field Package)" = skelvar ] || fail "package name $(field Package)"
  depends=$(field Depends)
  for lib in libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6 libassimp5 qt6-qpa-plugins; do
    grep -q "\b$lib\b" <<<"$depends" || fail "Depends lacks $lib: $depends"
  done
  echo "version $version, $(wc -l <<<"$listing") entries; Depends: $depends"
  ;;
lintian)
  need lintian
  start=$SECONDS
  report=$scratch/lintian.txt
  # Errors fail; every warning must be one docs/packaging.md explains.
  status=0
  lintian --fail-on error --tag-display-limit 0 "$deb" >"$report" 2>&1 || status=$?
  cat "$report"
  [ $status -eq 0 ] || fail "lintian found errors (status $status)"
  for tag in $(sed -n 's/^W: [^:]*: \([a-z0-9+.-]*\).*/\1/p' "$report" | sort -u); do
    grep -q "\`$tag\`" "$source_dir/docs/packaging.md" || fail "lintian warning $tag is not explained in docs/packaging.md"
  done
  echo "lintian took $((SECONDS - start)) s"
  ;;
desktop-entry)
  need desktop-file-validate
  desktop-file-validate "$desktop" || fail "desktop-file-validate"
  ;;
appstream)
  need appstreamcli
  # Fails on warnings as well as errors; the network is not asked (the
  # screenshot's address is not fetched).
  appstreamcli validate --no-net --explain "${metainfo[@]}" || fail "appstreamcli validate"
  grep -q "<screenshot type=\"default\">" "${metainfo[@]}" || fail "no screenshot"
  grep -q "<description>" "${metainfo[@]}" || fail "no description"
  grep -q "<release version=\"$version\"" "${metainfo[@]}" || fail "the release is not $version"
  ;;
installed)
  export PATH="$root/usr/bin:$PATH"
  unset DISPLAY WAYLAND_DISPLAY
  for program in skelvar skelvar-cli skelvar-thumbnailer; do
    [ "$(command -v $program)" = "$root/usr/bin/$program" ] || fail "$program is not run from the scratch root"
    printed=$("$program" --version) || fail "$program --version"
    [ "$printed" = "$program $version" ] || fail "$program --version printed '$printed', the package is $version"
  done
  sample=$scratch/sample
  skelvar-cli make-sample "$sample" >/dev/null || fail "make-sample"
  skelvar-cli info "$sample/sample.peo" | grep -q . || fail "info printed nothing"
  skelvar-thumbnailer -s 128 "$sample/sample.peo" "$scratch/ship.png" || fail "thumbnailer on the sample"
  [ "$(png_size "$scratch/ship.png")" = "128 x 128" ] || fail "the thumbnail is '$(png_size "$scratch/ship.png")'"
  head -c 300 "$sample/sample.peo" >"$scratch/cut.peo"
  if skelvar-thumbnailer -s 128 "$scratch/cut.peo" "$scratch/cut.png" 2>/dev/null; then fail "a thumbnail of a damaged file"; fi
  [ ! -e "$scratch/cut.png" ] || fail "the damaged file left a picture"
  # Each page names every command the program lists.
  page=$(zcat "$root/usr/share/man/man1/skelvar-cli.1.gz" | sed 's/\\-/-/g')
  for command in $(skelvar-cli --help | sed -n '/^Commands:/,$p' | awk 'NR > 1 {print $1}'); do
    grep -q "skelvar-cli $command" <<<"$page" || fail "the man page lacks $command"
  done
  # Tab after the program name offers every command.
  offered=$(bash -c 'source "$1"; COMP_WORDS=(skelvar-cli ""); COMP_CWORD=1; _skelvar_cli; printf "%s\n" "${COMPREPLY[@]}"' \
            sh "$root/usr/share/bash-completion/completions/skelvar-cli" | sort)
  listed=$(skelvar-cli --help | sed -n '/^Commands:/,$p' | awk 'NR > 1 {print $1}' | sort)
  [ "$offered" = "$listed" ] || fail "the completion offers '$offered', the program lists '$listed'"
  ;;
file-types)
  declared=$(grep -o '<mime-type type="[^"]*"' "$mime" | sed 's/.*type="//; s/"$//' | sort)
  for file in "$desktop" "$thumbnailer"; do
    for type in $(entry_values "$file" MimeType); do
      grep -qx "$type" <<<"$declared" || fail "$(basename "$file") names $type, which the MIME file does not declare"
    done
  done
  # The entries start programs the package holds, with the file given.
  for key in Exec TryExec; do
    for file in "$desktop" "$thumbnailer"; do
      program=$(sed -n "s/^$key=//p" "$file" | awk '{print $1}')
      [ -x "$root/usr/bin/$program" ] || fail "$(basename "$file") $key runs $program, which is not in /usr/bin"
    done
  done
  grep -q '^Exec=skelvar %f$' "$desktop" || fail "the menu entry does not open the file it is given"
  grep -q '^Exec=skelvar-thumbnailer -s %s %i %o$' "$thumbnailer" || fail "the thumbnailer entry's command"
  # Every file type the editor opens has a thumbnail, and textures too.
  for type in $(entry_values "$desktop" MimeType) image/x-farstead-lif; do
    entry_values "$thumbnailer" MimeType | grep -qx "$type" || fail "no thumbnail for $type"
  done
  for glob in peo geo shp lif; do
    grep -q "<glob pattern=\"\*.$glob\"/>" "$mime" || fail "no file type for .$glob"
  done
  ;;
*)
  fail "unknown check $check"
  ;;
esac
