#!/usr/bin/env bash
# The runs that made the shipped evaluation files, in order, then packing.
# Run from the build folder: ../../tools/trainer/train-shipped.sh [WORK [OUT]]
# Each run resumes the work folder of the one before with more rounds and
# other self-play settings. The first rounds were fitted by earlier
# versions of the fit, so a rerun gives files of the same kind and quality,
# not the same bytes.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
T=${TRAINER:-tools/trainer/kelvaris-trainer}
work=${1:-train-work}
out=${2:-train-out}
heldout=$here/../../bench/heldout-8x8-balanced.txt

# Four rounds each with the defaults.
for name in Morvik Talsen Bot10x10 Bot8x8Oct; do
  "$T" train "$name" --work "$work" --out "$out" --rounds 4
done
# Morvik: three rounds fitting the search labels of the last three rounds,
# then one round of 16000 games solved from 20 empties.
"$T" train Morvik --work "$work" --out "$out" --rounds 7 --keep 3 --heldout "$heldout"
"$T" train Morvik --work "$work" --out "$out" --rounds 8 --games 16000 --exact 20 --keep 3 --heldout "$heldout"
# The others: more rounds with more games.
"$T" train Talsen --work "$work" --out "$out" --rounds 6 --games 12000 --keep 3 --heldout "$heldout"
"$T" train Bot8x8Oct --work "$work" --out "$out" --rounds 6 --games 16000 --keep 3
"$T" train Bot8x8Oct --work "$work" --out "$out" --rounds 8 --games 16000 --keep 3
"$T" train Bot10x10 --work "$work" --out "$out" --rounds 6 --games 16000 --keep 3
# 10x10 engines trained only on their own games walked into wipe-outs
# against the disc-square evaluation: it plays one side of part of the last games.
"$T" train Bot10x10 --work "$work" --out "$out" --rounds 8 --games 16000 --keep 3 --opponent 0.3

for name in Morvik Talsen Bot10x10 Bot8x8Oct; do
  "$here/pack-evaluation.sh" "$out" "$name"
done
