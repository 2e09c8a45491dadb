#!/usr/bin/env bash
# The expert-game runs for Morvik and Talsen: they made candidate files that
# did not beat the shipped ones (tools/trainer/README.md, "Expert games"),
# so nothing of them ships. Run from the build folder after the build has
# unpacked the shipped evaluations into data/:
#   ../../tools/trainer/train-expert.sh [WORK [OUT]]
# The shipped files order the solver and are where the fits start from (the
# ridge pulls toward them); the games of 2024 and 2025 stay out of every fit
# and give the test positions (bench/heldout-8x8-expert.txt).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
T=$(realpath "${TRAINER:-tools/trainer/kelvaris-trainer}")
work=$(realpath -m "${1:-expert-work}")
out=$(realpath -m "${2:-expert-out}")
heldout=$here/../../bench/heldout-8x8-balanced.txt
games=$here/../../data/wthor
shipped=$work/shipped
mkdir -p "$shipped"
cp -r data/Morvik data/Talsen "$shipped/"
threads=${THREADS:-3}

"$T" expert-heldout "$games" "$work/heldout-expert.txt" --from 2024 --to 2025 --games 300 --seed 2024 \
    --order "$shipped" --threads "$threads"
# Every game of 1977-2023: the recorded theoretical score at 24 empties;
# 3600 of them also solved from 20 empties down.
"$T" expert "$games" "$work/expert" --to 2023 --exact 20 --solved 3600 --seed 1 --order "$shipped" --threads "$threads"
for name in Morvik Talsen; do
  "$T" train "$name" --work "$work" --out "$out" --rounds 1 --games 4000 --start "$shipped" \
      --expert "$work/expert" --ridge-to-start 1 --ridge 60 --keep 1 --heldout "$heldout" --threads "$threads"
done
# The variant with depth-4 search values (blended toward the next exact
# value) for the positions without an exact one, refitted from the same round:
(cd "$shipped" && "$T" expert-search "$work/expert" "$work/expert-d4" 4)
"$T" refit Morvik --round 0 --work "$work" --start "$shipped" --expert "$work/expert-d4" --ridge-to-start 1 \
    --ridge 60 --keep 1 --heldout "$heldout" --threads "$threads" --write "$out-d4"
