#!/usr/bin/env bash
# Builds the Debian packages from a clean build folder, build-package: md2d_<version>_<arch>.deb
# and python3-md2d_<version>_<arch>.deb, and prints their paths, md2d's first (the only thing on
# stdout; the build talks on stderr).
set -euo pipefail
cd "$(dirname "$0")/.."

# cpack -G DEB asks dpkg-shlibdeps (dpkg-dev), with the help of file, which libraries the
# programs need.
bash tools/install-deps.sh dpkg-dev file >&2

# Debian's hardening for what the package ships: checked string and memory functions, stack
# canaries, and a relocation table made read-only once every symbol is bound at start. None of
# them touches floating point, and the optimisation level stays Release's.
hardening_cxx="-D_FORTIFY_SOURCE=2 -fstack-protector-strong"
hardening_ld="-Wl,-z,relro -Wl,-z,now"

# The prefix is the packages' own, /usr, which also places the Python module where Debian's
# python3 looks for packaged modules.
rm -rf build-package
cmake -S . -B build-package -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
    -DMD2D_BUILD_BENCHMARKS=OFF -DCMAKE_INSTALL_PREFIX=/usr -DCMAKE_CXX_FLAGS="$hardening_cxx" \
    -DCMAKE_EXE_LINKER_FLAGS="$hardening_ld" -DCMAKE_MODULE_LINKER_FLAGS="$hardening_ld" >&2
cmake --build build-package -j"$(nproc)" >&2
(cd build-package && cpack -G DEB >&2)

for name in md2d python3-md2d; do
    debs=(build-package/"$name"_*.deb)
    [ "${#debs[@]}" -eq 1 ] && [ -f "${debs[0]}" ] || {
        echo "package.sh: expected one ${name}_*.deb in build-package" >&2
        exit 1
    }
    echo "$PWD/${debs[0]}"
done
