#!/usr/bin/env bash
# Installs what md2d needs to build, test and run on Debian 12 (idempotent), and the packages
# named as arguments.
set -euo pipefail

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
    SUDO="sudo"
fi

packages=(
    cmake g++ make pkg-config
    nlohmann-json3-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    qt6-base-dev qt6-charts-dev libqt6opengl6-dev libgl-dev
    fonts-liberation
    xvfb xauth xdotool imagemagick
    clang clang-format libclang-rt-14-dev bc
    python3-dev python3-numpy pybind11-dev python3-pytest python3-matplotlib
    python3-venv python3-setuptools python3-wheel  # pip install . into a venv, offline
    python3-nbclient python3-nbformat python3-ipykernel  # the notebooks, run headless by ctest
    parallel gnuplot-nox rsync
    "$@"  # what the calling script needs besides
)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ "${#missing[@]}" -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    $SUDO apt-get update -qq
    $SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
