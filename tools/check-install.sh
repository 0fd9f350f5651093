#!/usr/bin/env bash
# Checks what md2d installs: builds the Debian packages (tools/package.sh), installs the same
# build into a staging folder, validates the desktop entry, the AppStream metainfo, the run
# file's MIME type (and that a .md2d file is known as one), the man pages and the changelog,
# lists the packages, runs lintian on them, the installed programs'
# --version and the Python module from the staging folder and from its package. Any warning
# fails.
set -euo pipefail
cd "$(dirname "$0")/.."

# xmllint (libxml2-utils) checks the MIME type's XML, update-mime-database (shared-mime-info)
# compiles it, and gio (libglib2.0-bin) asks that database what a run file is.
bash tools/install-deps.sh desktop-file-utils appstream man-db groff dpkg-dev file lintian \
    libxml2-utils shared-mime-info libglib2.0-bin

mapfile -t debs < <(bash tools/package.sh)
deb=${debs[0]}
python_deb=${debs[1]}
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
DESTDIR="$stage" cmake --install build-package --prefix /usr >/dev/null

id=io.github.md2d.md2d
desktop=$stage/usr/share/applications/$id.desktop
metainfo=$stage/usr/share/metainfo/$id.metainfo.xml
mime=$stage/usr/share/mime/packages/$id.xml
files=(
    usr/bin/md2d
    usr/bin/md2d-batch
    usr/bin/md2d-grid
    "usr/share/applications/$id.desktop"
    "usr/share/metainfo/$id.metainfo.xml"
    "usr/share/icons/hicolor/scalable/apps/$id.svg"
    "usr/share/mime/packages/$id.xml"
    usr/share/man/man1/md2d.1.gz
    usr/share/man/man1/md2d-batch.1.gz
    usr/share/man/man1/md2d-grid.1.gz
    usr/share/doc/md2d/copyright
    usr/share/doc/md2d/changelog.gz
    usr/share/md2d/lab/experiments.json
)
# The lab's example run files, each named by an experiment.
for run in lab/runs/*.md2d; do
    files+=("usr/share/md2d/lab/runs/${run#lab/runs/}")
done
# The Python module, named for Debian's python3 (e.g. md2d.cpython-311-x86_64-linux-gnu.so).
python=/usr/bin/python3
module=md2d$("$python" -c 'import sysconfig; print(sysconfig.get_config_var("EXT_SUFFIX"))')
python_files=(
    "usr/lib/python3/dist-packages/$module"
    usr/share/doc/python3-md2d/copyright
    usr/share/doc/python3-md2d/changelog.gz
)

failures=0
fail() {
    echo "check-install: FAILED: $*" >&2
    failures=$((failures + 1))
}
pass() { echo "check-install: ok: $*"; }

# Runs a check that must exit 0 and print nothing but what `allowed` (a regular expression,
# matched against whole lines) lets through.
silent() {
    local what=$1 allowed=$2 output status=0
    shift 2
    output=$("$@" 2>&1) || status=$?
    output=$(grep -Ev "^($allowed)\$" <<<"$output" || true)
    if [ "$status" -ne 0 ] || [ -n "$output" ]; then
        fail "$what (exit $status)"
        [ -z "$output" ] || printf '%s\n' "$output" >&2
    else
        pass "$what"
    fi
}

for f in "${files[@]}" "${python_files[@]}"; do
    [ -s "$stage/$f" ] || fail "cmake --install did not put $f in place"
done
pass "cmake --install put $((${#files[@]} + ${#python_files[@]})) files in place"

silent "desktop-file-validate $id.desktop" "" desktop-file-validate "$desktop"
silent "appstreamcli validate --no-net --pedantic $id.metainfo.xml" \
    "(✔ )?Validation was successful\\." \
    appstreamcli validate --no-net --pedantic "$metainfo"
# The run file's MIME type: well-formed XML that update-mime-database compiles without a word,
# and the database made from it (beside the system's, for application/json) names a run file
# application/x-md2d-run by its name and, without the .md2d suffix, by its first bytes.
silent "xmllint --noout $id.xml (MIME type)" "" xmllint --noout "$mime"
mimeroot=$stage/mime-check
mkdir -p "$mimeroot/mime/packages"
cp "$mime" "$mimeroot/mime/packages/"
# In the search path (XDG_DATA_HOME), so that it has nothing to say but errors in the XML.
compile_mime() { XDG_DATA_HOME=$mimeroot update-mime-database "$mimeroot/mime"; }
silent "update-mime-database with $id.xml" "" compile_mime
example=$(find "$stage/usr/share/md2d/lab/runs" -name '*.md2d' -print -quit 2>/dev/null || true)
[ -n "$example" ] || example=tests/data/runs/default-5-cycles.md2d
cp "$example" "$mimeroot/run.md2d"
cp "$example" "$mimeroot/run-without-suffix"
for f in run.md2d run-without-suffix; do
    type=$(XDG_DATA_HOME=$mimeroot XDG_DATA_DIRS=/usr/share \
        gio info -a standard::content-type "$mimeroot/$f" | sed -n 's/^ *standard::content-type: //p')
    if [ "$type" = application/x-md2d-run ]; then
        pass "gio info: $f is application/x-md2d-run"
    else
        fail "gio info: $f is '$type', not application/x-md2d-run"
    fi
done
grep -qx 'MimeType=application/x-md2d-run;' "$desktop" ||
    fail "desktop entry does not open application/x-md2d-run"
grep -q '<mediatype>application/x-md2d-run</mediatype>' "$metainfo" ||
    fail "metainfo does not provide application/x-md2d-run"

# man with every groff warning switched on, and groff itself; the text goes nowhere.
render_man() { LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings=w -l "$1" >/dev/null; }
check_roff() { zcat "$1" | groff -man -ww -z; }
for page in md2d md2d-batch md2d-grid; do
    manpage=$stage/usr/share/man/man1/$page.1.gz
    silent "man --warnings -l $page.1.gz" "" render_man "$manpage"
    silent "groff -man -ww -z $page.1" "" check_roff "$manpage"
done
parse_changelog() { dpkg-parsechangelog -l packaging/changelog >/dev/null; }
silent "dpkg-parsechangelog -l packaging/changelog" "" parse_changelog
cmp -s LICENSE /usr/share/common-licenses/GPL-3 || fail "LICENSE is not Debian's GPL-3 text"

# One version everywhere: the programs, the package's name, the metainfo and the man pages.
version=$("$stage/usr/bin/md2d-batch" --version) || fail "installed md2d-batch --version"
echo "check-install: installed md2d-batch --version: $version"
version=${version#md2d-batch }
gui_version=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM \
    "$stage/usr/bin/md2d" --version 2>&1) || fail "installed md2d --version without a display"
echo "check-install: installed md2d --version (no display): $gui_version"
[ "$gui_version" = "md2d $version" ] || fail "md2d --version says '$gui_version'"
[[ $(basename "$deb") == md2d_${version}_*.deb ]] || fail "package name $(basename "$deb")"
grep -q "<release version=\"$version\"" "$metainfo" || fail "metainfo release is not $version"
for page in md2d md2d-batch md2d-grid; do
    zgrep -q "^\.TH .* \"md2d $version\"" "$stage/usr/share/man/man1/$page.1.gz" ||
        fail "$page.1 does not carry version $version"
done
# The changelog's latest entry: this version, on the release day the metainfo gives, by the
# package's maintainer.
changelog=$stage/usr/share/doc/md2d/changelog.gz
zcmp -s "$changelog" packaging/changelog || fail "changelog.gz is not packaging/changelog"
[ "$(dpkg-parsechangelog -l packaging/changelog -S Version)" = "$version" ] ||
    fail "the changelog's latest version is not $version"
released=$(date -u -d "$(dpkg-parsechangelog -l packaging/changelog -S Date)" +%F)
grep -q "<release version=\"$version\" date=\"$released\"" "$metainfo" ||
    fail "the changelog's date $released is not the metainfo's release date"
grep -qx 'Exec=md2d %f' "$desktop" || fail "desktop entry does not run 'md2d %f'"

# The package: its files and its dependencies.
echo "check-install: $deb"
dpkg-deb -c "$deb"
listing=$(dpkg-deb -c "$deb")
for f in "${files[@]}"; do
    grep -q " \./$f\$" <<<"$listing" || fail "the package lacks /$f"
done
depends=$(dpkg-deb -f "$deb" Depends)
echo "check-install: Depends: $depends"
for d in fonts-liberation qt6-qpa-plugins libqt6widgets6 libqt6charts6 python3 parallel; do
    grep -q "\b$d\b" <<<"$depends" || fail "the package does not depend on $d"
done
[ "$(dpkg-deb -f "$deb" Section)" = science ] || fail "the package's section is not science"
maintainer=$(dpkg-deb -f "$deb" Maintainer)
[ "$(dpkg-parsechangelog -l packaging/changelog -S Maintainer)" = "$maintainer" ] ||
    fail "the changelog's maintainer is not the package's ($maintainer)"

# The lab as installed is the source's, and md2d-batch opens each run file it names.
cmp -s lab/experiments.json "$stage/usr/share/md2d/lab/experiments.json" ||
    fail "the installed experiments.json is not lab/experiments.json"
open_lab_runs() {
    local run
    for run in "$stage"/usr/share/md2d/lab/runs/*.md2d; do
        "$stage/usr/bin/md2d-batch" --quiet --load "$run" --cycles 1 --table none || return 1
    done
}
silent "installed md2d-batch opens the lab's run files" "" open_lab_runs

# md2d-grid as installed finds the md2d-batch beside it and makes a grid.
grid_make() { "$stage/usr/bin/md2d-grid" make --eta 0.2 --vmax 1 --particles 10 --cycles 100 --warmup 20; }
silent "installed md2d-grid make" "particles,density,dt,vmax,cycles,warmup,label|10,.*,100,20,.*" grid_make

# The Python package: the module and its own copyright and changelog, its dependencies, and
# the module it installs, imported by Debian's python3 and run.
echo "check-install: $python_deb"
dpkg-deb -c "$python_deb"
python_listing=$(dpkg-deb -c "$python_deb")
for f in "${python_files[@]}"; do
    grep -q " \./$f\$" <<<"$python_listing" || fail "the Python package lacks /$f"
done
if grep -q "$module" <<<"$listing"; then fail "the md2d package holds the Python module"; fi
python_depends=$(dpkg-deb -f "$python_deb" Depends)
echo "check-install: python3-md2d Depends: $python_depends"
for d in python3-numpy 'python3 (>= ' libstdc++6; do
    grep -qF "$d" <<<"$python_depends" || fail "python3-md2d does not depend on $d"
done
[ "$(dpkg-deb -f "$python_deb" Section)" = python ] || fail "python3-md2d's section is not python"
[ "$(dpkg-deb -f "$python_deb" Version)" = "$version" ] || fail "python3-md2d is not $version"
unpacked=$stage/python3-md2d
dpkg-deb -x "$python_deb" "$unpacked"
run_module() {
    PYTHONPATH=$1/usr/lib/python3/dist-packages "$python" -c '
import sys, md2d
run = md2d.Run(particles=30)
run.cycles(5)
print(md2d.__file__, md2d.__version__, run.table("positions").shape)
assert md2d.__version__ == sys.argv[1] and run.table("positions").shape == (30,)' "$version"
}
for root in "$stage" "$unpacked"; do
    silent "import md2d from ${root#"$stage"}/usr/lib/python3/dist-packages" \
        "/.*/$module $version \(30,\)" run_module "$root"
done

# Debian's own checker: no error and no warning; its informational notes are shown. The
# packages need no override; one would go in a package as
# /usr/share/lintian/overrides/<package>, with the reason beside it.
for package in "$deb" "$python_deb"; do
    lintian_status=0
    lintian_output=$(lintian --fail-on error,warning --display-info --show-overrides \
        "$package" 2>&1) || lintian_status=$?
    lintian_output=$(grep -v '^running with root privileges is not recommended!$' \
        <<<"$lintian_output" || true)
    [ -z "$lintian_output" ] || printf '%s\n' "$lintian_output"
    if [ "$lintian_status" -ne 0 ] || grep -q '^[EW]: ' <<<"$lintian_output"; then
        fail "lintian $(basename "$package") (exit $lintian_status)"
    else
        pass "lintian $(basename "$package"): no error, no warning"
    fi
done

if [ "$failures" -gt 0 ]; then
    echo "check-install: $failures check(s) failed" >&2
    exit 1
fi
echo "check-install: all checks passed"
