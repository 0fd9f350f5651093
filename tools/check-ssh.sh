#!/usr/bin/env bash
# md2d-grid's ssh engine against this machine: starts an sshd on a loopback port (host and user
# keys made for the check, everything in a temporary folder, stopped by its PID at the end),
# runs a small grid through --executor ssh with GNU parallel's --sshloginfile, extends it, and
# checks that results.csv is the same bytes as the same grid's through the local engine. Needs
# root (the sshd's user is this one); installs openssh-server, openssh-client, rsync and GNU
# parallel when missing.
#
# Usage: tools/check-ssh.sh        (MD2D_BATCH=path: md2d-batch, default the build's)
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD

bash tools/install-deps.sh openssh-server openssh-client rsync parallel >/dev/null
batch="${MD2D_BATCH:-$repo/build/tools/md2d-batch/md2d-batch}"
[ -x "$batch" ] || bash tools/build.sh md2d-batch >/dev/null
grid_tool=(python3 "$repo/tools/md2d-grid/md2d-grid")

state=$(mktemp -d /tmp/md2d-ssh.XXXXXX)
sshd_pid=""
cleanup() {
    if [ -n "$sshd_pid" ]; then
        kill "$sshd_pid" 2>/dev/null || true
        while kill -0 "$sshd_pid" 2>/dev/null; do sleep 0.1; done
    fi
    rm -rf "$state"
}
trap cleanup EXIT

ssh-keygen -q -t ed25519 -N "" -f "$state/host_key"
ssh-keygen -q -t ed25519 -N "" -f "$state/user_key"
cp "$state/user_key.pub" "$state/authorized_keys"
port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
cat >"$state/sshd_config" <<CONF
Port $port
ListenAddress 127.0.0.1
HostKey $state/host_key
AuthorizedKeysFile $state/authorized_keys
PasswordAuthentication no
KbdInteractiveAuthentication no
PermitRootLogin prohibit-password
StrictModes no
UsePAM no
PidFile $state/sshd.pid
CONF
mkdir -p /run/sshd
/usr/sbin/sshd -f "$state/sshd_config" -E "$state/sshd.log"
for _ in $(seq 50); do [ -s "$state/sshd.pid" ] && break; sleep 0.1; done
sshd_pid=$(cat "$state/sshd.pid")

login="ssh -p $port -i $state/user_key -o StrictHostKeyChecking=no"
login+=" -o UserKnownHostsFile=/dev/null -o LogLevel=ERROR -o BatchMode=yes 127.0.0.1"
$login true || { echo "check-ssh: cannot log in to 127.0.0.1:$port" >&2; exit 1; }
echo "2/$login" >"$state/hosts"
echo "check-ssh: sshd on 127.0.0.1:$port"

work="$state/grids"
mkdir -p "$work"
"${grid_tool[@]}" make --eta 0.1,0.3 --vmax 2,10 --particles 40 --cycles 150 --warmup 20 \
    -o "$work/grid.csv"
echo "40,1,0,1,50,,faults" >>"$work/grid.csv"

export MD2D_BATCH=$batch
failed=0
compare() {
    for out in local ssh; do
        "${grid_tool[@]}" gather "$work/$out" >/dev/null
    done
    if cmp -s "$work/local/results.csv" "$work/ssh/results.csv"; then
        echo "check-ssh: ok: $1"
    else
        echo "check-ssh: FAILED: $1" >&2
        diff "$work/local/results.csv" "$work/ssh/results.csv" >&2 || true
        failed=1
    fi
}
ssh_engine=(--executor ssh --sshloginfile "$state/hosts" --remote-batch "$batch")
"${grid_tool[@]}" run "$work/grid.csv" --out "$work/local" --jobs 2 2>/dev/null || true
"${grid_tool[@]}" run "$work/grid.csv" --out "$work/ssh" "${ssh_engine[@]}" 2>/dev/null || true
compare "results.csv through ssh to 127.0.0.1 is the local run's, byte for byte"
"${grid_tool[@]}" extend "$work/local" --target-error Z=0.02 --max-cycles 600 2>/dev/null || true
"${grid_tool[@]}" extend "$work/ssh" --target-error Z=0.02 --max-cycles 600 \
    "${ssh_engine[@]}" 2>/dev/null || true
compare "extended through ssh, the same bytes as extended locally"
exit "$failed"
