#!/usr/bin/env bash
# Every path the docs and the comments name is in the tree. A path is a word
# that begins with one of the tree's top folders and a slash (`tests/`,
# `.ci/`, ...), in backticks or not, on any line of a text file, code lines
# included. A `*` in it is a glob that must match something, and so is a
# name in capitals (`cmake/NAME`), which stands for any; a sentence's full
# stop is not part of it. In a Markdown file a link's target is a path
# too, relative to the file, and its #anchor must be one of the headings of
# the file it names. CHANGELOG.md is left out: its history names what was.
#
# Build outputs are no path: a build folder (build*/) is no top folder, and a
# word under what .gitignore lists from the top (/web/node_modules/), or under
# a name below, which a build writes into its own folder, counts as one.
#
#   tests/named_paths.sh [ROOT]
#
# The files are git's tracked ones where ROOT is a git work tree and git is
# there, else every file below ROOT but the build outputs (an unpacked source
# tarball). Each path that names nothing is one line,
# FILE:LINE: PATH: WHY, and the exit status is 1.
set -euo pipefail
root="$(cd "${1:-$(dirname "$0")/..}" && pwd -P)"
cd "$root"

# What a build writes into its web/ folder: the module and the page.
built_names=(web/quarterwave.wasm web/page)

generated=()
if [ -f .gitignore ]; then
  while read -r pattern; do
    pattern="${pattern#/}"
    generated+=("${pattern%/}")
  done < <(grep '^/' .gitignore)
fi
generated+=("${built_names[@]}")

work="$(mktemp -d "${TMPDIR:-/tmp}/named-paths.XXXXXX")"
trap 'rm -rf "$work"' EXIT

if command -v git >/dev/null && [ "$(git rev-parse --show-toplevel 2>/dev/null)" = "$root" ]; then
  git ls-files >"$work/listed"
else
  prune=(-path ./.git)
  for pattern in "${generated[@]}"; do
    prune+=(-o -path "./$pattern")
  done
  find . \( "${prune[@]}" \) -prune -o -type f -print | sed 's|^\./||' | sort >"$work/listed"
fi
while read -r file; do
  if [ -e "$file" ]; then
    echo "$file"
  fi
done <"$work/listed" >"$work/files"
printf '%s\n' "${generated[@]}" >"$work/generated"
mapfile -t texts < <(grep -v '^CHANGELOG\.md$' "$work/files" | tr '\n' '\0' | xargs -0 grep -Il '' || true)
if [ "${#texts[@]}" -eq 0 ]; then
  exit 0
fi

awk -v files="$work/files" -v generated="$work/generated" '
function glob_regex(glob,    re) {
  re = glob
  gsub(/[.+?^$()|{}\[\]]/, "\\\\&", re)
  gsub(/\*/, "[^/]*", re)
  return re
}
function exists(path,    key, re) {
  if (path in known) {
    return 1
  }
  if (index(path, "*") == 0) {
    return 0
  }
  re = "^" glob_regex(path) "$"
  for (key in known) {
    if (key ~ re) {
      return 1
    }
  }
  return 0
}
function is_generated(path,    i) {
  for (i = 1; i <= generated_count; i++) {
    if (path ~ ("^" glob_regex(generated_names[i]) "(/|$)")) {
      return 1
    }
  }
  return 0
}
# A path without its "." and ".." parts.
function normal(path,    parts, count, i, out, depth, kept) {
  count = split(path, parts, "/")
  depth = 0
  for (i = 1; i <= count; i++) {
    if (parts[i] == "" || parts[i] == ".") {
      continue
    }
    if (parts[i] == ".." && depth > 0) {
      depth--
      continue
    }
    kept[++depth] = parts[i]
  }
  out = ""
  for (i = 1; i <= depth; i++) {
    out = out (i > 1 ? "/" : "") kept[i]
  }
  return out
}
# A path with each name in capitals (NAME, ARCH), which stands for any one
# name, as a `*`.
function placeheld(path,    parts, count, i, out) {
  count = split(path, parts, "/")
  out = ""
  for (i = 1; i <= count; i++) {
    out = out (i > 1 ? "/" : "") (parts[i] ~ /^[A-Z][A-Z0-9_]*$/ ? "*" : parts[i])
  }
  return out
}
# A heading as GitHub makes its anchor.
function slug(text) {
  text = tolower(text)
  gsub(/[^a-z0-9 _-]/, "", text)
  gsub(/ /, "-", text)
  return text
}
function fail(where, path, why) {
  print where ": " path ": " why
  failures++
}
BEGIN {
  while ((getline path < files) > 0) {
    known[path] = 1
    while (sub(/\/[^\/]*$/, "", path)) {
      known[path] = 1
    }
  }
  # The top folders are those that hold a file.
  tops = ""
  for (path in known) {
    if (index(path, "/") > 0) {
      top = substr(path, 1, index(path, "/") - 1)
      if (!(top in seen_top)) {
        seen_top[top] = 1
        quoted = top
        gsub(/\./, "\\.", quoted)
        tops = tops (tops == "" ? "" : "|") quoted
      }
    }
  }
  word = "(^|[^A-Za-z0-9_.$/{}~@-])(" tops ")/[A-Za-z0-9_.*/+-]*"
  while ((getline path < generated) > 0) {
    generated_names[++generated_count] = path
  }
}
FNR == 1 {
  fenced = 0
  folder = FILENAME
  if (!sub(/\/[^\/]*$/, "", folder)) {
    folder = ""
  }
}
{
  line = $0
  # Font changes in the man page: \fBman/sample.cmake\fR names man/sample.cmake.
  gsub(/\\f[BIRP]/, " ", line)
  rest = line
  while (match(rest, word)) {
    path = substr(rest, RSTART, RLENGTH)
    rest = substr(rest, RSTART + RLENGTH)
    if (path !~ /^[A-Za-z0-9_.]/) {
      path = substr(path, 2)
    }
    sub(/\.+$/, "", path)
    sub(/\/+$/, "", path)
    if (!exists(placeheld(path)) && !is_generated(path)) {
      fail(FILENAME ":" FNR, path, "no such file or folder")
    }
  }
}
FILENAME ~ /\.md$/ {
  if ($0 ~ /^```/) {
    fenced = !fenced
  }
  if (!fenced && $0 ~ /^#+ /) {
    heading = $0
    sub(/^#+ +/, "", heading)
    sub(/ +$/, "", heading)
    anchors[FILENAME "#" slug(heading)] = 1
  }
  rest = $0
  while (match(rest, /\]\([^) ]+\)/)) {
    target = substr(rest, RSTART + 2, RLENGTH - 3)
    rest = substr(rest, RSTART + RLENGTH)
    if (target ~ /^[a-z]+:/) {
      continue
    }
    links[++link_count] = target
    link_where[link_count] = FILENAME ":" FNR
    link_file[link_count] = FILENAME
    link_folder[link_count] = folder
  }
}
END {
  for (i = 1; i <= link_count; i++) {
    target = links[i]
    anchor = ""
    if (index(target, "#") > 0) {
      anchor = substr(target, index(target, "#") + 1)
      target = substr(target, 1, index(target, "#") - 1)
    }
    file = target == "" ? link_file[i] : normal(link_folder[i] "/" target)
    if (!(file in known)) {
      fail(link_where[i], links[i], "no such file")
    } else if (anchor != "" && !((file "#" anchor) in anchors)) {
      fail(link_where[i], links[i], "no such heading")
    }
  }
  exit failures > 0
}
' "${texts[@]}"
