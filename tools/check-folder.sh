#!/usr/bin/env bash
# Refuses a repository whose folder's path holds a '\', before anything is installed or built: CMake reads the letter
# as a '/' and stops at once, saying that the source folder does not exist, before the project's own check of its
# folders' paths (cmake/BuildFolders.cmake, which refuses the other letters CMake or Ninja cannot take) can name it.
# Run by tools/run.sh and tools/test.sh from the repository's root.
set -euo pipefail
folder=$(pwd -P)
case $folder in
  *\\*)
    echo "Refused: the folder $folder holds '\\', which CMake reads as '/'. Nothing was built. Move the tree to a" \
         "folder whose path holds none (or rename the folder that does), then run this again." >&2
    exit 1
    ;;
esac
