#!/usr/bin/env bash
# Stands in for the compiler and the linker of a build tree (as CMake's compiler and linker launcher), so that a test
# runs that tree's own build steps (custom commands, post-build steps) without compiling the project again: a compile
# writes an empty object file and a dependency list naming no header; a link writes the file that the build tree
# NORIX_PREBUILT_TREE holds at the same place below it (a library, a program), or an empty file where it holds none.
# Archives are made by the archiver as usual, from the empty objects. Every file the command names (the source, the
# objects, libraries and linker scripts it links, a file named in a -Wl, option) must exist: a path the shell got
# broken from the build file fails the step, as the real compiler or linker would.
#
# Usage (by the build): PrebuiltBuild.sh COMPILER ARGUMENTS...
set -euo pipefail
shift
output=""
depfile=""
compile=false
named=()
while [ $# -gt 0 ]; do
  case $1 in
    -o) output=$2; shift ;;
    -MF) depfile=$2; shift ;;
    -c) compile=true ;;
    -include) named+=("$2"); shift ;;
    -MT | -MQ | -x | -isystem | -iquote | -idirafter | -imacros | -I | -D | -U | -L | -Xlinker) shift ;;
    -Wl,--version-script=*) named+=("${1#-Wl,--version-script=}") ;;
    -*) ;;
    *) named+=("$1") ;;
  esac
  shift
done
for file in ${named[@]+"${named[@]}"}; do
  if [ ! -e "$file" ]; then
    echo "PrebuiltBuild.sh: no such file: $file" >&2
    exit 1
  fi
done
[ -n "$output" ] || { echo "PrebuiltBuild.sh: no output (-o) named" >&2; exit 1; }
if $compile; then
  : >"$output"
  if [ -n "$depfile" ]; then
    printf '%s:\n' "$output" >"$depfile"
  fi
elif [ -f "${NORIX_PREBUILT_TREE:?names no build tree to take the linked files from}/$output" ]; then
  cp "$NORIX_PREBUILT_TREE/$output" "$output"
else
  : >"$output"
fi
