#!/usr/bin/env bash
# Installs the build into a temporary prefix, as `cmake --install` does on a
# desktop, and checks that a file manager can open task files with the
# program: the program, its desktop entry for "*.nma", the file type and the
# icon; then the documents Debian wants beside it (manual pages, copyright,
# changelog), and, where lintian is installed, the Debian package as
# Debian's checker sees it.
# Usage: install_layout.sh BUILD_DIR
set -u
build=$1
prefix=$(mktemp -d)
package=$(mktemp -d)
trap 'rm -rf "$prefix" "$package"' EXIT
fail() {
  echo "FAILED: $*"
  exit 1
}

cmake --install "$build" --prefix "$prefix" >"$prefix.log" 2>&1 || { cat "$prefix.log"; fail "cmake --install"; }
rm -f "$prefix.log"
share=$prefix/share
for f in bin/divere bin/divere-cli share/applications/divere.desktop share/mime/packages/divere.xml \
         share/icons/hicolor/48x48/apps/divere.png share/icons/hicolor/256x256/apps/divere.png; do
  [ -s "$prefix/$f" ] || fail "$f is not installed"
done
[ -x "$prefix/bin/divere" ] || fail "the program is not executable"
# The task book: every exercise with its cases, where the program looks for
# them (share/divere/tasks beside bin/); the reference solutions stay behind.
tasks=$share/divere/tasks
count=$(find "$tasks" -name '*.nma' 2>/dev/null | wc -l)
[ "$count" -ge 20 ] || fail "the task book has $count tasks, not 20 or more"
for t in "$tasks"/*.nma; do
  [ -s "${t%.nma}.cases" ] || fail "$(basename "$t") is installed without its cases"
done
find "$prefix" -path '*solutions*' | grep -q . && fail "reference solutions are installed"
grep -q '^MimeType=application/x-divere-task;$' "$share/applications/divere.desktop" || fail "no file type in the entry"
grep -q '^Exec=divere %f$' "$share/applications/divere.desktop" || fail "the entry does not pass the file"
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$share/applications/divere.desktop" || fail "the desktop entry is not valid"
fi
# The file type database, as update-mime-database builds it on the desktop.
if command -v update-mime-database >/dev/null; then
  update-mime-database "$share/mime" >/dev/null 2>&1 || fail "update-mime-database"
  grep -q 'application/x-divere-task:\*\.nma' "$share/mime/globs2" || fail "*.nma is not the task file type"
fi
if command -v update-desktop-database >/dev/null; then
  update-desktop-database "$share/applications" || fail "update-desktop-database"
  grep -q 'application/x-divere-task=divere.desktop' "$share/applications/mimeinfo.cache" ||
    fail "the program is not offered for task files"
fi
# The manual pages and the package's documents, compressed as Debian keeps them.
for f in share/man/man1/divere.1.gz share/man/man1/divere-cli.1.gz share/doc/divere/changelog.gz; do
  gzip -t "$prefix/$f" 2>/dev/null || fail "$f is not installed, or not compressed"
done
[ -s "$prefix/share/doc/divere/copyright" ] || fail "share/doc/divere/copyright is not installed"
if command -v lexgrog >/dev/null; then
  for page in divere divere-cli; do
    lexgrog "$prefix/share/man/man1/$page.1.gz" | grep -q "\"$page - " || fail "the manual page of $page has no name line"
  done
fi

# The package as Debian's checker sees it: no error and no warning.
if command -v lintian >/dev/null; then
  cpack -G DEB -B "$package" --config "$build/CPackConfig.cmake" >"$package/cpack.log" 2>&1 ||
    { cat "$package/cpack.log"; fail "cpack"; }
  deb=$(ls "$package"/*.deb)
  lintian --fail-on error,warning "$deb" 2>&1 | grep -v 'root privileges' | tee "$package/lintian.log"
  [ "${PIPESTATUS[0]}" -eq 0 ] || fail "lintian finds errors or warnings in $(basename "$deb")"
  grep -E '^[EW]: ' "$package/lintian.log" && fail "lintian finds errors or warnings in $(basename "$deb")"
  dpkg-deb -f "$deb" Maintainer | grep -q '^Keldo <.*@.*>$' || fail "the maintainer has no address"
else
  echo "lintian is not installed (scripts/install-deps.sh installs it): the package is not checked"
fi
echo "PASSED"
