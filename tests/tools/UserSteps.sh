#!/usr/bin/env bash
# The README's steps in their order, taken by a user who is not root on a machine that has the packages the build
# needs: the main job (bash tools/run.sh) in a copy of the sources that user owns; an installation for everyone, run
# by root as "sudo cmake --install build/release" runs it (into a prefix of the test's own), and one for the user
# that the tree, made root's for the moment, refuses; then the installation for that user alone (cmake --install
# build/release --prefix ~/.local), whose oxr-render finds the plug-in and the factory presets it installed. Run as
# root (as CI runs the tests), the user is an unprivileged one (nobody's ids); run by anyone else, the user is the
# caller, and the steps that need root are left out.
#
# Usage: UserSteps.sh SOURCE_DIR PLUGIN_NAME
set -euo pipefail
source_dir=$(cd "$1" && pwd)
name=$2

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"
tree=$work/src
home=$work/home
mkdir "$tree" "$home" "$work/tmp"
# The sources as a fresh clone has them: no build trees, no repository.
tar -C "$source_dir" --exclude=./build --exclude=./.git -cf - . | tar -C "$tree" -xf -

root=false
if [ "$(id -u)" -eq 0 ]; then
  root=true
  chown -R 65534:65534 "$tree" "$home" "$work/tmp"
fi

# A command as the user, in the sources, with a home of the test's own and no shared data folder outside it.
as_user() {
  local run=(env -i "PATH=$PATH" "HOME=$home" "TMPDIR=$work/tmp" "XDG_DATA_DIRS=$work/shared" LANG=C.UTF-8 "$@")
  if $root; then
    run=(setpriv --reuid=65534 --regid=65534 --clear-groups -- "${run[@]}")
  fi
  (cd "$tree" && "${run[@]}")
}

fail() {
  echo "FAILED: $*" >&2
  exit 1
}

# A step's output is shown only when it fails.
step() {
  local what=$1
  shift
  echo "== $what"
  if ! "$@" >"$work/step.log" 2>&1; then
    tail -n 60 "$work/step.log" >&2
    fail "$what"
  fi
}

step "the main job, as the user" as_user bash tools/run.sh
for demo in demo-out.wav demo-out-vst3.wav demo-out-vst2.wav; do
  [ -s "$tree/build/release/$demo" ] || fail "the main job rendered no $demo"
done

if $root; then
  step "the installation for everyone, by root" \
    env -u XDG_DATA_HOME cmake --install "$tree/build/release" --prefix "$work/everyone"
  [ -f "$work/everyone/lib/vst/$name.so" ] || fail "no $name.so in <prefix>/lib/vst"

  # A tree built as root is refused before anything is installed, saying what to do.
  chown 0:0 "$tree/build/release"
  if as_user cmake --install build/release --prefix "$work/refused" >"$work/step.log" 2>&1; then
    fail "a tree built as root was installed for the user"
  fi
  grep -q "is not yours to write" "$work/step.log" || { cat "$work/step.log" >&2; fail "no word on the tree's owner"; }
  [ ! -e "$work/refused" ] && [ ! -e "$home/.vst" ] || fail "a refused installation installed something"
  chown 65534:65534 "$tree/build/release"
fi

step "the installation for the user alone" as_user cmake --install build/release --prefix "$home/.local"
[ -f "$home/.vst/$name.so" ] || fail "no $name.so in ~/.vst"
[ -f "$home/.vst3/$name.vst3/Contents/x86_64-linux/$name.so" ] || fail "no $name.vst3 bundle in ~/.vst3"
[ -x "$home/.local/bin/oxr-render" ] || fail "no oxr-render in ~/.local/bin"

step "the installed oxr-render lists the presets" as_user "$home/.local/bin/oxr-render" --list-presets
expected="preset folder: $home/.local/share/dAudio/OXR Compressor/MBC/ (the factory presets are there)"
grep -qxF "$expected" "$work/step.log" || { cat "$work/step.log" >&2; fail "oxr-render --list-presets: $expected"; }
step "the installed oxr-render renders through the installed plug-in" \
  as_user "$home/.local/bin/oxr-render" -o "$work/tmp/out.wav"
echo "the README's steps hold for a user who is not root"
