#!/usr/bin/env bash
# Writes the lab's example run files, lab/runs/ID.md2d, with md2d-batch --save from each
# experiment's set-up in lab/experiments.json after a few cycles: far enough that the first
# charts have begun, early enough that the experiment is still ahead. Run after a change to a
# set-up or to the run-file format; `bash tools/make-lab-runs.sh [path/to/md2d-batch]`.
set -euo pipefail
cd "$(dirname "$0")/.."
batch=${1:-build/tools/md2d-batch/md2d-batch}
[ -x "$batch" ] || { echo "make-lab-runs: no md2d-batch at $batch (build first)" >&2; exit 1; }

# Cycles before the save: 10, the approach 5 (H has just begun to fall). The time reversal's
# file is saved long before its reversal at cycle 500, because the positions the reversal is
# measured against are kept by the run, not in its file.
python3 - "$batch" <<'PY'
import json, pathlib, subprocess, sys
batch = sys.argv[1]
saved_after = {"approach-to-equilibrium": 5}
lab = pathlib.Path("lab")
for e in json.loads((lab / "experiments.json").read_text(encoding="utf-8"))["experiments"]:
    if "runFile" not in e:
        continue
    s = e["setup"]
    args = [batch, "--quiet", "--particles", s["particles"], "--density", s["density"],
            "--dt", s["dt"], "--vmax", s["vmax"], "--start", s["start"],
            "--cycles", str(saved_after.get(e["id"], 10)), "--table", "none",
            "--save", str(lab / "runs" / e["runFile"])]
    if s["sweep"]:
        args.append("--sweep")
    if s["warmup"] is not None:
        args += ["--warmup", str(s["warmup"])]
    subprocess.run(args, check=True)
    print(f"make-lab-runs: wrote lab/runs/{e['runFile']}")
PY
