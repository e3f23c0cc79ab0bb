#!/usr/bin/env bash
# The README's steps in their order, taken by a user who is not root on a machine that has the packages the build
# needs: the main job (bash tools/run.sh) in a copy of the sources that user owns; an installation for everyone, run
# by root as "sudo cmake --install build/release" runs it (into a prefix of the test's own) under umask 077, whose
# folders and files another user can read (its oxr-render finds the factory presets and loads the plug-in), one for
# the user that the tree, made root's for the moment, refuses, and one by root into the user's home (sudo with
# --prefix ~/.local) that is refused before anything is installed, as is one for everyone without sudo, which the
# user may not write; then the installation for that user alone (cmake --install build/release --prefix ~/.local),
# whose oxr-render finds the plug-in and the factory presets it installed; last, the README's removals of both, each taking back its own installation (the files, and the
# folders it made once empty) and nothing else: not a preset the user saved meanwhile, not a folder that was there
# before. Run as root (as CI runs the tests), the user is an unprivileged one (nobody's ids); run by anyone else,
# the user is the caller, and the steps that need root are left out. A compiler launcher set in the environment
# (CMAKE_CXX_COMPILER_LAUNCHER, with CCACHE_* for a compiler cache) serves the user's build too.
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

passed=()
for variable in $(compgen -e); do
  case $variable in
    CMAKE_C_COMPILER_LAUNCHER | CMAKE_CXX_COMPILER_LAUNCHER | CCACHE_*) passed+=("$variable=${!variable}") ;;
  esac
done

# A command as the user, in the sources, with a home of the test's own and no shared data folder outside it
# (NAME=VALUE words before the command set more, or set these otherwise).
as_user() {
  local run=(env -i "PATH=$PATH" "HOME=$home" "TMPDIR=$work/tmp" "XDG_DATA_DIRS=$work/shared" LANG=C.UTF-8
             ${passed[@]+"${passed[@]}"} "$@")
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

# Whether the last step's output says this (cmake's messages wrap their lines: white space is taken as one space).
said() {
  tr -s ' \n' '  ' <"$work/step.log" | grep -qF -- "$1"
}

# Every path below a folder, one a line, sorted.
listing() {
  find "$@" | LC_ALL=C sort
}

everyone=$work/everyone
if $root; then
  # The prefix and its bin/ are there before, bin/ with a mode of its own, which it keeps (as /usr/local/bin would).
  mkdir -p "$everyone/bin"
  chmod 751 "$everyone/bin"
  step "the installation for everyone, by root, under umask 077" \
    bash -c 'umask 077 && exec env -u XDG_DATA_HOME cmake --install "$1" --prefix "$2"' - \
    "$tree/build/release" "$everyone"
  [ -f "$everyone/lib/vst/$name.so" ] || fail "no $name.so in <prefix>/lib/vst"
  # Folders 0755, files 0644, the plug-in's library and oxr-render 0755; bin/ as it was.
  modes=$(cd "$everyone" && find . -mindepth 1 ! -path ./bin -printf '%m %y %f\n' |
    awk -v name="$name.so" '{ want = $2 == "d" || $3 == name || $3 == "oxr-render" ? 755 : 644 } $1 != want')
  [ -z "$modes" ] || fail "the installation for everyone's modes under umask 077 (mode, type, name): $modes"
  [ "$(stat -c %a "$everyone/bin")" = 751 ] || fail "the installation changed the mode of a folder that was there"

  # Another user (with a home of its own) finds the factory presets in the shared data folder, and loads the
  # plug-in the installed oxr-render finds beside it, in both formats.
  other=("HOME=$work/other" "XDG_DATA_DIRS=$everyone/share")
  mkdir "$work/other"
  chown 65534:65534 "$work/other"
  step "another user lists the presets of the installation for everyone" \
    as_user "${other[@]}" "$everyone/bin/oxr-render" --list-presets
  expected="preset folder: $everyone/share/dAudio/OXR Compressor/MBC/ (the factory presets are there)"
  grep -qxF "$expected" "$work/step.log" || { cat "$work/step.log" >&2; fail "another user's list: $expected"; }
  for format in vst3 vst2; do
    step "another user renders through the installation for everyone ($format)" \
      as_user "${other[@]}" "$everyone/bin/oxr-render" --format "$format" -o "$work/tmp/everyone-$format.wav"
  done
  everyone_installed=$(listing "$everyone")

  # A tree built as root is refused before anything is installed, saying what to do.
  chown 0:0 "$tree/build/release"
  if as_user cmake --install build/release --prefix "$work/refused" >"$work/step.log" 2>&1; then
    fail "a tree built as root was installed for the user"
  fi
  grep -q "is not yours to write" "$work/step.log" || { cat "$work/step.log" >&2; fail "no word on the tree's owner"; }
  [ ! -e "$work/refused" ] && [ ! -e "$home/.vst" ] || fail "a refused installation installed something"
  chown 65534:65534 "$tree/build/release"

  # sudo cmake --install build/release --prefix ~/.local: the user's shell gives the user's home, sudo gives root's
  # $HOME and the caller's ids. Refused before anything is installed, saying to install without sudo.
  sudo_env=(env HOME=/root SUDO_UID=65534 SUDO_GID=65534 "SUDO_USER=$(id -nu 65534)")
  if (cd "$tree" && "${sudo_env[@]}" cmake --install build/release --prefix "$home/.local") >"$work/step.log" 2>&1; then
    fail "root installed into the user's home"
  fi
  said "without sudo: cmake --install $tree/build/release" || { cat "$work/step.log" >&2; fail "no word on sudo"; }
  [ ! -e "$home/.local" ] && [ ! -e "$home/.vst" ] && [ ! -e "$home/.vst3" ] ||
    fail "the refused installation into the user's home installed something"

  # The installation for everyone without sudo: the user may not write the prefix (/usr/local). Refused before
  # anything is installed, saying to use sudo, or to install for the user alone.
  if as_user cmake --install build/release >"$work/step.log" 2>&1; then
    fail "the user installed for everyone without sudo"
  fi
  said "where this installation for everyone writes. Nothing was installed." &&
    said "run it with sudo: sudo cmake --install $tree/build/release;" &&
    said "for yourself alone: cmake --install $tree/build/release --prefix ~/.local" ||
    { cat "$work/step.log" >&2; fail "no word on sudo or ~/.local for an installation without sudo"; }
fi

home_before=$(listing "$home")
step "the installation for the user alone" as_user cmake --install build/release --prefix "$home/.local"
[ -f "$home/.vst/$name.so" ] || fail "no $name.so in ~/.vst"
[ -f "$home/.vst3/$name.vst3/Contents/x86_64-linux/$name.so" ] || fail "no $name.vst3 bundle in ~/.vst3"
[ -x "$home/.local/bin/oxr-render" ] || fail "no oxr-render in ~/.local/bin"

step "the installed oxr-render lists the presets" as_user "$home/.local/bin/oxr-render" --list-presets
presets="$home/.local/share/dAudio/OXR Compressor/MBC"
expected="preset folder: $presets/ (the factory presets are there)"
grep -qxF "$expected" "$work/step.log" || { cat "$work/step.log" >&2; fail "oxr-render --list-presets: $expected"; }
step "the installed oxr-render renders through the installed plug-in" \
  as_user "$home/.local/bin/oxr-render" -o "$work/tmp/out.wav"

# The user saves a preset of their own among the factory presets; the plug-in keeps its settings in ~/.config.
step "the user saves a preset" as_user cp "$presets/Presets/Init Preset.fxp" "$presets/Presets/Mastering/Mine.fxp"

# The README's removal of the user's installation takes back that installation alone: left of it are the user's
# preset and the folders that hold it; what the home held before and the installation for everyone are untouched.
step "the removal of the user's installation" as_user cmake -P build/release/uninstall.cmake
gone=$(LC_ALL=C comm -23 <(echo "$home_before") <(listing "$home"))
[ -z "$gone" ] || fail "the removal of the user's installation removed what was there before: $gone"
left=$(LC_ALL=C comm -13 <(echo "$home_before") <(listing "$home") | grep -vxF "$home/.config" |
  grep -vF "$home/.config/" || true)
expected=$(printf '%s\n' "$home/.local" "$home/.local/share" "$home/.local/share/dAudio" \
  "$home/.local/share/dAudio/OXR Compressor" "$presets" "$presets/Presets" "$presets/Presets/Mastering" \
  "$presets/Presets/Mastering/Mine.fxp" | LC_ALL=C sort)
[ "$left" = "$expected" ] || fail "the removal of the user's installation left:
$left
where only the user's preset and its folders belong:
$expected"
if $root; then
  [ "$(listing "$everyone")" = "$everyone_installed" ] ||
    fail "the user's removal touched the installation for everyone"

  step "the removal of the installation for everyone, by root" \
    bash -c 'cd "$1" && exec cmake -P build/release/uninstall.cmake' - "$tree"
  [ "$(listing "$everyone")" = "$(printf '%s\n' "$everyone" "$everyone/bin")" ] ||
    fail "the removal of the installation for everyone left: $(listing "$everyone")"
  [ "$(stat -c %a "$everyone/bin")" = 751 ] || fail "the removal changed the mode of a folder that was there"
  [ -f "$presets/Presets/Mastering/Mine.fxp" ] || fail "root's removal touched the user's preset"
fi
echo "the README's steps hold for a user who is not root"
