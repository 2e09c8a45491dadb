#!/usr/bin/env bash
# Packs an evaluation folder written by kelvaris-trainer into the archive
# the build unpacks: pack-evaluation.sh OUT_DIR NAME  ->  data/NAME/NAME.tar.xz
# The archive depends only on the files (fixed order, owner and time).
set -euo pipefail
out=$1
name=$2
root=$(cd "$(dirname "$0")/../.." && pwd)
for ext in coe npc ecc; do
  [ -f "$out/$name/$name.$ext" ] || { echo "missing $out/$name/$name.$ext" >&2; exit 1; }
done
mkdir -p "$root/data/$name"
tar -C "$out" --sort=name --owner=0 --group=0 --numeric-owner --mtime=@0 -cf - \
    "$name/$name.coe" "$name/$name.npc" "$name/$name.ecc" | xz -9e -T1 > "$root/data/$name/$name.tar.xz"
echo "data/$name/$name.tar.xz: $(stat -c %s "$root/data/$name/$name.tar.xz") bytes"
