#!/usr/bin/env bash
# md2d-grid on a real Slurm: starts a one-node cluster on this machine (munge with a fresh key,
# slurmctld and slurmd with their state in a temporary folder, stopped by their PIDs at the
# end), runs a small grid through --executor slurm and checks that its results.csv is the same
# bytes as the same grid's through the local executor. Then extends both to a target error and
# compares again. Needs root (the daemons run as root here); installs slurm-wlm, munge and
# GNU parallel when missing.
#
# Usage: tools/check-slurm.sh        (MD2D_BATCH=path: md2d-batch, default the build's)
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD

bash tools/install-deps.sh slurm-wlm munge parallel gnuplot-nox >/dev/null
batch="${MD2D_BATCH:-$repo/build/tools/md2d-batch/md2d-batch}"
[ -x "$batch" ] || bash tools/build.sh md2d-batch >/dev/null
grid_tool=(python3 "$repo/tools/md2d-grid/md2d-grid")

state=$(mktemp -d /tmp/md2d-slurm.XXXXXX)
chmod 755 "$state"
pids=()
cleanup() {
    for pid in "${pids[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    for pid in "${pids[@]}"; do
        while kill -0 "$pid" 2>/dev/null; do sleep 0.1; done
    done
    rm -rf "$state"
}
trap cleanup EXIT

# munge: a fresh key, its socket and files in the temporary folder.
mkdir -p "$state/munge" "$state/spool" "$state/ctld" "$state/log"
chmod 700 "$state/munge"
dd if=/dev/urandom of="$state/munge/munge.key" bs=1024 count=1 status=none
chmod 400 "$state/munge/munge.key"
socket="$state/munge/munge.socket"
munged --force --key-file="$state/munge/munge.key" --socket="$socket" \
    --pid-file="$state/munge/munged.pid" --log-file="$state/log/munged.log" \
    --seed-file="$state/munge/munged.seed"
pids+=("$(cat "$state/munge/munged.pid")")

host=$(hostname -s)
cpus=$(nproc)
conf="$state/slurm.conf"
cat >"$conf" <<EOF
ClusterName=md2dcheck
SlurmctldHost=$host
SlurmUser=root
SlurmdUser=root
AuthType=auth/munge
AuthInfo=socket=$socket
CredType=cred/munge
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
SelectType=select/cons_tres
SelectTypeParameters=CR_CPU
MpiDefault=none
SwitchType=switch/none
ReturnToService=2
SlurmctldPidFile=$state/slurmctld.pid
SlurmdPidFile=$state/slurmd.pid
SlurmctldPort=16817
SlurmdPort=16818
StateSaveLocation=$state/ctld
SlurmdSpoolDir=$state/spool
SlurmctldLogFile=$state/log/slurmctld.log
SlurmdLogFile=$state/log/slurmd.log
JobCompType=jobcomp/none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
MaxArraySize=1001
NodeName=$host CPUs=$cpus State=UNKNOWN
PartitionName=check Nodes=$host Default=YES MaxTime=INFINITE State=UP
EOF
export SLURM_CONF=$conf

slurmctld -f "$conf" -i
for _ in $(seq 50); do [ -s "$state/slurmctld.pid" ] && break; sleep 0.1; done
pids+=("$(cat "$state/slurmctld.pid")")
slurmd -f "$conf"
for _ in $(seq 50); do [ -s "$state/slurmd.pid" ] && break; sleep 0.1; done
pids+=("$(cat "$state/slurmd.pid")")

# The node comes up idle.
for _ in $(seq 100); do
    sinfo -h -o %t 2>/dev/null | grep -qx idle && break
    sleep 0.2
done
if ! sinfo -h -o %t | grep -qx idle; then
    echo "check-slurm: the one-node cluster did not come up" >&2
    sinfo >&2 || true
    tail -n 20 "$state/log/slurmctld.log" "$state/log/slurmd.log" >&2 || true
    exit 1
fi
echo "check-slurm: one-node cluster '$host' up ($cpus CPUs)"

# The grid: four points and one that faults.
work="$state/grids"
mkdir -p "$work"
"${grid_tool[@]}" make --eta 0.1,0.3 --vmax 2,10 --particles 40 --cycles 150 --warmup 20 \
    -o "$work/grid.csv"
echo "40,1,0,1,50,,faults" >>"$work/grid.csv"
chmod -R a+rwX "$work"

export MD2D_BATCH=$batch
failed=0
compare() {
    for out in local slurm; do
        "${grid_tool[@]}" gather "$work/$out" >/dev/null
    done
    if cmp -s "$work/local/results.csv" "$work/slurm/results.csv"; then
        echo "check-slurm: ok: $1"
    else
        echo "check-slurm: FAILED: $1" >&2
        diff "$work/local/results.csv" "$work/slurm/results.csv" >&2 || true
        cat "$work/slurm.err" >&2
        failed=1
    fi
}
slurm_engine=(--executor slurm --jobs 2)
"${grid_tool[@]}" run "$work/grid.csv" --out "$work/local" --jobs 2 2>/dev/null || true
"${grid_tool[@]}" run "$work/grid.csv" --out "$work/slurm" "${slurm_engine[@]}" \
    2>"$work/slurm.err" || true
compare "results.csv through Slurm's job array is the local run's, byte for byte"
grep -q '^faults,.*,failed,50,Invalid floating point operation' "$work/slurm/results.csv" ||
    { echo "check-slurm: FAILED: the faulting point is not recorded as failed" >&2; failed=1; }

"${grid_tool[@]}" extend "$work/local" --target-error Z=0.02 --max-cycles 1200 --jobs 2 \
    2>/dev/null || true
"${grid_tool[@]}" extend "$work/slurm" --target-error Z=0.02 --max-cycles 1200 \
    "${slurm_engine[@]}" 2>>"$work/slurm.err" || true
compare "extended through Slurm, the same bytes as extended locally"
exit "$failed"
