#!/usr/bin/env bash
# named_paths.sh on a small tree that names a path of each kind, stale and
# not: it must name every stale one with its file and line, and nothing else.
# The stale paths are built from a variable, so this file names none itself.
#
#   tests/named_paths_test.sh tests/named_paths.sh
set -euo pipefail
check="$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"
tree="$(mktemp -d "${TMPDIR:-/tmp}/named-paths-test.XXXXXX")"
trap 'rm -rf "$tree"' EXIT
s=src

mkdir -p "$tree/$s" "$tree/web/node_modules/a-package" "$tree/build"
printf '/build*/\n/web/node_modules/\n' >"$tree/.gitignore"
printf '<!-- the page -->\n' >"$tree/web/index.html"
# What npm installs is no file of the tree, and the build folder's neither.
printf 'See %s.\n' "$s/gone-too.cpp" | tee "$tree/web/node_modules/a-package/README.md" >"$tree/build/x.md"
cat >"$tree/CONTRIBUTING.md" <<'TEXT'
## The layout

```
# not a heading in a fence
```
TEXT
cat >"$tree/$s/kept.cpp" <<TEXT
// Read by $s/kept.cpp's callers; see $s/gone.h.
int main() { return 0; }
TEXT
cat >"$tree/README.md" <<TEXT
\`$s/kept.cpp\`, \`$s/\`, $s/*.cpp and ($s/kept.cpp) are here, as is $s/kept.cpp, and $s/NAME is any of them.
\`$s/gone.cpp\` is not, nor $s/*.h, nor $s/kept.cpp/more, nor $s/kept.cpp/NAME.
build/quarterwave, web/node_modules/x and web/page/index.html are built.
[the layout](CONTRIBUTING.md#the-layout), [here](#the-top), [there](https://example.org/$s/x).
[gone](GONE.md), [no heading](CONTRIBUTING.md#not-a-heading-in-a-fence).

# The top
TEXT
printf '.B \\fB%s/gone.1\\fR\n' "$s" >"$tree/$s/page.1"
printf '## [1.0.0]\n- Removed %s.\n' "\`$s/old.cpp\`" >"$tree/CHANGELOG.md"

none="no such file or folder"
expected="README.md:2: $s/gone.cpp: $none
README.md:2: $s/*.h: $none
README.md:2: $s/kept.cpp/more: $none
README.md:2: $s/kept.cpp/NAME: $none
$s/kept.cpp:1: $s/gone.h: $none
$s/page.1:1: $s/gone.1: $none
README.md:5: GONE.md: no such file
README.md:5: CONTRIBUTING.md#not-a-heading-in-a-fence: no such heading"

status=0
output="$("$check" "$tree")" || status=$?
if [ "$status" -ne 1 ] || [ "$(sort <<<"$output")" != "$(sort <<<"$expected")" ]; then
  printf 'named_paths.sh gave status %s and:\n%s\nexpected status 1 and:\n%s\n' \
    "$status" "$output" "$expected" >&2
  exit 1
fi

# The same tree with the stale paths gone passes.
sed -i '2,5d' "$tree/README.md"
printf '// nothing\n' >"$tree/$s/kept.cpp"
rm "$tree/$s/page.1"
if ! output="$("$check" "$tree")"; then
  printf 'named_paths.sh failed a tree whose paths all exist:\n%s\n' "$output" >&2
  exit 1
fi
