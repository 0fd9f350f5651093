"""md2d-grid: grids checked line by line, points run once, resumed, extended bit for bit and
gathered, drawn beside their own hard-disc reference; md2d-batch's refusals passed on; the ssh
and Slurm engines' command lines."""

import csv
import json
import os
import pathlib
import re
import shutil
import subprocess
import sys

import pytest

GRID_TOOL = pathlib.Path(os.environ.get(
    "MD2D_GRID", pathlib.Path(__file__).parents[2] / "tools" / "md2d-grid" / "md2d-grid"))
BATCH = os.environ.get("MD2D_BATCH", "")

pytestmark = pytest.mark.skipif(not BATCH, reason="MD2D_BATCH names no md2d-batch")


def grid(*args, cwd=None, umask=-1, tool=GRID_TOOL, env=None):
    done = subprocess.run([sys.executable, str(tool), *map(str, args)], cwd=cwd, env=env,
                          capture_output=True, text=True, check=False, umask=umask)
    return done.returncode, done.stdout, done.stderr


def batch(*args):
    done = subprocess.run([BATCH, "--quiet", *map(str, args)], capture_output=True, text=True,
                          check=False)
    return done.returncode, done.stdout, done.stderr


HEADER = "particles,density,dt,vmax,cycles,warmup,label\n"
POINTS = [("30", "0.9", "0.01", "2", "120", "20", "a"),
          ("40", "1.2", "0.002", "10", "100", "", "b"),
          ("30", "0.9", "0", "1", "50", "", "faults")]


def write_grid(path, points=POINTS):
    path.write_text(HEADER + "".join(",".join(p) + "\n" for p in points))
    return path


def results(folder):
    with open(folder / "results.csv", newline="") as f:
        return {row["id"]: row for row in csv.DictReader(f)}


@pytest.fixture
def ran(tmp_path):
    """A grid run once, locally."""
    path = write_grid(tmp_path / "grid.csv")
    status, _, err = grid("run", path, "--out", tmp_path / "out", "--jobs", 2)
    assert status == 1, err  # one point faults
    assert "point faults failed: Invalid floating point operation" in err
    assert grid("gather", tmp_path / "out")[0] == 0
    return tmp_path


def test_each_point_is_md2d_batchs_own_run(ran):
    rows = results(ran / "out")
    assert list(rows) == ["a", "b", "faults"]
    for pid, (particles, density, dt, vmax, cycles, warmup, _) in zip("ab", POINTS):
        args = ["--particles", particles, "--density", density, "--dt", dt, "--vmax", vmax,
                "--cycles", cycles, "--table", "summary"] + (["--warmup", warmup] if warmup
                                                             else [])
        status, out, _ = batch(*args)
        assert status == 0
        for line in out.splitlines()[1:]:
            quantity, mean, error, state = line.split(",")
            row = rows[pid]
            assert (row[quantity], row[quantity + "_error"], row[quantity + "_status"]) == (
                mean, error, state), quantity
        assert rows[pid]["state"] == "done" and rows[pid]["cycles_run"] == cycles
    assert rows["faults"]["state"] == "failed"
    assert rows["faults"]["message"] == "Invalid floating point operation."
    assert (ran / "out" / "points" / "a.md2d").exists()
    assert (ran / "out" / "results.png").read_bytes().startswith(b"\x89PNG")


def test_a_second_run_skips_what_is_done_and_redoes_the_interrupted(ran):
    out = ran / "out"
    before = (out / "results.csv").read_bytes()
    # Interrupted: b's record is gone and a half-written work folder is left behind.
    (out / "points" / "b.json").unlink()
    (out / "points" / "b.md2d").unlink()
    (out / "work" / "b").mkdir(parents=True)
    (out / "work" / "b" / "summary.csv").write_text("quantity,mean")
    status, _, err = grid("run", ran / "grid.csv", "--out", out, "--jobs", 2)
    # The faulted point is neither done nor run again.
    assert "1 of 3 points done already" in err
    assert "1 of 3 points failed before; not run again" in err
    assert grid("gather", out)[0] == 0
    assert (out / "results.csv").read_bytes() == before
    # A run file renamed in without its record: the record is made again from it.
    (out / "points" / "a.json").unlink()
    assert grid("gather", out)[0] == 0
    assert (out / "results.csv").read_bytes() == before
    # Another grid into the same folder is refused.
    other = write_grid(ran / "other.csv", POINTS[:1])
    status, _, err = grid("run", other, "--out", out)
    assert status == 2 and "holds the results of another grid" in err


def test_extend_goes_on_bit_for_bit_until_the_target(ran):
    out = ran / "out"
    status, _, err = grid("extend", out, "--target-error", "Z=0.03", "--max-cycles", 960,
                          "--jobs", 2)
    assert grid("gather", out)[0] == 0
    rows = results(out)
    for pid, (particles, density, dt, vmax, cycles, warmup, _) in zip("ab", POINTS):
        row = rows[pid]
        assert int(row["cycles_run"]) > int(cycles)
        met = row["compressibility_error"] and float(row["compressibility_error"]) <= 0.03
        assert met or int(row["cycles_run"]) == 960, row["cycles_run"]
        # The same as one run of all those cycles.
        args = ["--particles", particles, "--density", density, "--dt", dt, "--vmax", vmax,
                "--cycles", row["cycles_run"], "--table", "summary"]
        status, one, _ = batch(*(args + (["--warmup", warmup] if warmup else [])))
        z = next(l for l in one.splitlines() if l.startswith("compressibility,"))
        assert z.split(",")[1:] == [row["compressibility"], row["compressibility_error"],
                                    row["compressibility_status"]]
    assert rows["faults"]["state"] == "failed"


@pytest.mark.parametrize("lines, message", [
    ("particles,density,dt,cycles\n40,1,0.1,10\n", "no column 'vmax'"),
    ("particles,density,dt,vmax,cycles,colour\n", "unknown column 'colour'"),
    (HEADER + "40,1,0.1,1,10,,x\n40,one,0.1,1,10,,y\n", "line 3: density is 'one', not a number"),
    (HEADER + "40,1,0.1,1,ten,,x\n", "line 2: cycles is 'ten', not a whole number"),
    (HEADER + "40,1,0.1,1,10,,x\n40,1,0.2,1,10,,x\n", "line 3: the id 'x' is the id of line 2"),
    (HEADER + "40,1,0.1,1,10,,../x\n", "line 2: label '../x' is not a file name"),
    (HEADER + "40,1,0.1,1\n", "line 2: 4 fields, the header has 7"),
    (HEADER, "no state point below the header"),
])
def test_bad_grids_name_the_line(tmp_path, lines, message):
    path = tmp_path / "grid.csv"
    path.write_text(lines)
    status, out, err = grid("run", path, "--out", tmp_path / "out")
    assert status == 2
    assert message in err, err
    assert not (tmp_path / "out" / "points").exists() or not any(
        (tmp_path / "out" / "points").iterdir())


def test_make_writes_a_grid_of_packing_fractions(tmp_path):
    status, out, _ = grid("make", "--eta", "0.1:0.3:3", "--vmax", "1,10", "--particles", 100,
                          "--dt-vmax", 0.02, "--cycles", 500)
    assert status == 0
    rows = list(csv.DictReader(out.splitlines()))
    assert len(rows) == 6 and rows[0]["label"] == "eta0.1-vmax1"
    # DENSITY = N / L with n = N / L^2 = 4 eta / (9 pi): the summary's packing fraction.
    status, summary, _ = batch("--particles", 100, "--density", rows[2]["density"], "--table",
                               "summary")
    eta = next(l for l in summary.splitlines() if l.startswith("packing_fraction,"))
    assert abs(float(eta.split(",")[1]) - 0.2) < 1e-12
    assert float(rows[1]["dt"]) == 0.002


@pytest.mark.parametrize("value, message", [
    ("1.5", "argument --particles: invalid int value: '1.5'"),
    ("-1", "--particles takes 0 or more"),
])
def test_make_refuses_a_particle_count_it_cannot_use(value, message):
    status, out, err = grid("make", "--eta", "0.2", "--vmax", 1, "--particles", value,
                            "--cycles", 10)
    assert status == 2 and out == ""
    assert message in err, err


def test_md2d_batch_refuses_too_many_particles_in_its_own_words(tmp_path):
    status, _, refusal = batch("--particles", 501, "--cycles", 3)
    assert status != 0 and refusal.strip()
    path = tmp_path / "grid.csv"
    status, _, err = grid("make", "--eta", "0.2,0.3", "--vmax", 1, "--particles", 501,
                          "--cycles", 10, "-o", path)
    assert status == 0, err
    status, _, err = grid("run", path, "--out", tmp_path / "out")
    assert status == 1
    for pid in ("eta0.2-vmax1", "eta0.3-vmax1"):
        assert f"md2d-grid: point {pid} failed: {refusal.strip()}" in err, err
    assert "0 of 2 points done" in err
    # Run again: the failed points are not counted as done, and still fail the run.
    status, _, err = grid("run", path, "--out", tmp_path / "out")
    assert status == 1
    assert "done already" not in err
    assert "2 of 2 points failed before; not run again" in err
    assert "0 of 2 points done" in err


# The hard-disc curve's key: the runs' own reference, drawn for the fluid alone.
HARD_DISCS = "hard discs (the runs' own reference), the fluid's: {/Symbol h} up to 0.70"


def plotted(folder):
    """What results-plot.gp draws, curve title -> [(x, y), ...], as gnuplot tables it; a curve
    without a title (a mark's points, its key entry the next curve) as "#k"."""
    table = folder / "plotted.txt"
    subprocess.run(["gnuplot", "-e", f"picture = '{os.devnull}'; set table '{table}'; "
                    "set format x '%.17g'; set format y '%.17g'", "results-plot.gp"],
                   cwd=folder, check=True)
    curves, title = {}, None
    for line in table.read_text().splitlines():
        if line.startswith("# Curve title:"):
            curves.pop(title)
            title = line.split(":", 1)[1].strip().strip('"')
            curves[title] = []
        elif line.startswith("# Curve "):
            title = "#" + line.split()[2]
            curves[title] = []
        elif line.strip() and not line.startswith("#"):
            curves[title].append(tuple(float(x) for x in line.split()[:2]))
    return curves


@pytest.mark.skipif(shutil.which("gnuplot") is None, reason="no gnuplot")
def test_the_hard_disc_curve_is_the_points_own_reference(tmp_path):
    path = tmp_path / "grid.csv"
    assert grid("make", "--eta", "0.1,0.3", "--vmax", "1,10", "--particles", 20, "--cycles",
                300, "--warmup", 50, "-o", path)[0] == 0
    out = tmp_path / "out"
    assert grid("run", path, "--out", out, "--jobs", 4)[0] == 0

    def reference():
        rows = results(out).values()
        return sorted({float(r["packing_fraction"]): float(r["compressibility_hard_disc"])
                       for r in rows}.items())

    for changed in (False, True):
        if changed:
            # Both records at eta 0.3 hold another reference: the curve follows the records.
            for pid in ("eta0.3-vmax1", "eta0.3-vmax10"):
                record = json.loads((out / "points" / f"{pid}.json").read_text())
                record["summary"] = re.sub(r"(\ncompressibility_hard_disc,)[^,]*",
                                           r"\g<1>7.5", record["summary"])
                (out / "points" / f"{pid}.json").write_text(json.dumps(record))
        assert grid("gather", out)[0] == 0
        expected = reference()
        assert len(expected) == 2 and (expected[1][1] == 7.5) == changed
        curves = plotted(out)
        assert curves[HARD_DISCS] == expected
        assert len(curves["V-MAX 1"]) == len(curves["V-MAX 10"]) == 2
        # Each point's row of results-plot.dat carries its reference after eta, Z and error.
        rows = [line.split() for line in (out / "results-plot.dat").read_text().splitlines()
                if line.strip() and not line.startswith("#")]
        assert [(float(r[0]), float(r[3])) for r in rows if len(r) == 4] == expected * 2


def test_ssh_and_slurm_command_lines(tmp_path):
    path = write_grid(tmp_path / "grid.csv", POINTS[:2])
    logins = tmp_path / "hosts"
    logins.write_text("2/alpha\n2/beta\n")
    status, out, err = grid("run", path, "--out", tmp_path / "ssh", "--executor", "ssh",
                            "--sshloginfile", logins, "--dry-run", "--remote-batch",
                            "/opt/md2d/bin/md2d-batch")
    assert "cd a && sh run.sh" in out and "cd b && sh run.sh" in out, out + err
    run_sh = (tmp_path / "ssh" / "work" / "a" / "run.sh").read_text()
    assert run_sh.startswith("/opt/md2d/bin/md2d-batch --quiet --particles 30 --density 0.9")
    assert "--table summary --save out.md2d >summary.csv" in run_sh
    status, out, err = grid("run", path, "--out", tmp_path / "slurm", "--executor", "slurm",
                            "--dry-run", "--jobs", 3, "--sbatch-args",
                            "--partition=short --time=1:00:00")
    if "sbatch is not installed" in err:
        pytest.skip("no sbatch here")
    assert "--array=1-2%3" in out and "--partition=short --time=1:00:00" in out, out + err
    script = (tmp_path / "slurm" / "slurm" / "array.sh").read_text()
    assert "SLURM_ARRAY_TASK_ID" in script and " point " in script


def test_help_lists_the_users_commands_only():
    status, out, _ = grid("--help")
    assert status == 0
    assert "{make,run,extend,gather}" in out
    # The point command is the engines' own.
    assert "SUPPRESS" not in out and not re.search(r"^ +point\b", out, re.M), out


@pytest.mark.parametrize("umask", [0o022, 0o002, 0o077])
def test_files_are_written_as_the_umask_allows(tmp_path, umask):
    """Colleagues sharing the folder (ssh, Slurm) read what md2d-grid writes as they read the
    run files md2d-batch writes."""
    path = tmp_path / "grid.csv"
    status, _, err = grid("make", "--eta", 0.2, "--vmax", 1, "--particles", 10, "--cycles", 30,
                          "-o", path, umask=umask)
    assert status == 0, err
    out = tmp_path / "out"
    assert grid("run", path, "--out", out, "--jobs", 1, umask=umask)[0] == 0
    assert grid("gather", out, umask=umask)[0] == 0
    written = [path, out / "grid.csv", out / "results.csv", out / "points" / "eta0.2-vmax1.json",
               out / "points" / "eta0.2-vmax1.md2d"]
    if shutil.which("gnuplot"):
        written += [out / "results-plot.dat", out / "results-plot.gp", out / "results.png"]
    for name in written:
        assert oct(name.stat().st_mode & 0o777) == oct(0o666 & ~umask), name


def test_from_a_source_tree_it_finds_the_md2d_batch_of_its_build(tmp_path):
    tool = tmp_path / "tree" / "tools" / "md2d-grid" / "md2d-grid"
    tool.parent.mkdir(parents=True)
    shutil.copy(GRID_TOOL, tool)
    built = tmp_path / "tree" / "build" / "tools" / "md2d-batch" / "md2d-batch"
    built.parent.mkdir(parents=True)
    built.symlink_to(os.path.abspath(BATCH))
    path = "/usr/bin:/bin"
    if shutil.which("md2d-batch", path=path):
        pytest.skip("an md2d-batch is installed on the PATH")
    env = {k: v for k, v in os.environ.items() if k != "MD2D_BATCH"} | {"PATH": path}
    points = write_grid(tmp_path / "grid.csv", [("10", "0.5", "0.01", "1", "5", "", "a")])
    status, _, err = grid("run", points, "--out", tmp_path / "out", tool=tool, env=env)
    assert status == 0, err
    assert json.loads((tmp_path / "out" / "points" / "a.json").read_text())["state"] == "done"
    # Elsewhere, with none on the PATH, it says how to name one.
    shutil.rmtree(built.parent.parent.parent)
    status, _, err = grid("run", points, "--out", tmp_path / "out", tool=tool, env=env)
    assert status == 2 and "md2d-batch not found" in err and "MD2D_BATCH" in err, err


@pytest.mark.parametrize("particles, vmax, dt_vmax, cycles, warmup, kind", [
    (100, 10, 0.01, 400, None, "few"),      # warm-up about 382 cycles: 18 averaged
    (500, 1, 0.01, 300, None, "inside"),    # nothing averaged
    (30, 2, 0.02, 300, None, None),         # warm-up about 191 cycles, 109 averaged
    (100, 1, 0.01, 50, 10, "few"),          # the grid's own warm-up
    (100, 1, 0.01, 10, 10, "inside"),
    (1, 1, 0.01, 30, None, "few"),          # no temperature: md2d's shortest warm-up, 20
])
def test_make_warns_of_cycles_that_measure_little(tmp_path, particles, vmax, dt_vmax, cycles,
                                                 warmup, kind):
    status, out, err = grid("make", "--eta", 0.3, "--vmax", vmax, "--particles", particles,
                            "--dt-vmax", dt_vmax, "--cycles", cycles,
                            *(["--warmup", warmup] if warmup else []))
    assert status == 0 and out.count("\n") == 2
    found = re.findall(r"warning: 1 of 1 points (end within|average fewer than 64 cycles after) "
                       r"their warm-up of (about )?(\d+) cycles", err)
    if kind is None:
        assert err == ""
        return
    assert [f[0].startswith("end") for f in found] == [kind == "inside"], err
    estimate = int(found[0][2])
    # The warm-up md2d-batch takes for the run, from the temperature of its first cycle.
    point = list(csv.DictReader(out.splitlines()))[0]
    run = tmp_path / "one.md2d"
    assert batch("--particles", particles, "--density", point["density"], "--dt", point["dt"],
                 "--vmax", vmax, "--cycles", 1, "--table", "none", "--save", run,
                 *(["--warmup", warmup] if warmup else []))[0] == 0
    actual = json.loads(run.read_text())["Physics"]["Run"]["Warmup"]
    # The set-up's T is V-MAX^2/12 on average; the first cycle's is within 3.5 % of it, the
    # warm-up (as 1/sqrt T) within 2 %.
    assert abs(estimate - actual) <= 0.02 * actual, (estimate, actual)
    need = estimate + 64
    assert f" {need} " in err, err


def test_run_warns_of_the_points_about_to_run(tmp_path):
    path = write_grid(tmp_path / "grid.csv", POINTS[:2])
    status, _, err = grid("run", path, "--out", tmp_path / "out", "--jobs", 2)
    assert status == 0, err
    # b: 100 cycles at dt 0.002 and V-MAX 10, inside its warm-up of about 191.
    assert ("warning: 1 of 2 points end within their warm-up of about 191 cycles" in err and
            ": b; more than 191 cycles pass it, 255 leave 64" in err), err
    # Done, they are not run again, nor warned of.
    status, _, err = grid("run", path, "--out", tmp_path / "out", "--jobs", 2)
    assert status == 0 and "warning" not in err, err


@pytest.mark.parametrize("target, status, cycles, messages", [
    # Met by a after one round; nc's error is below it already.
    ("Z=0.5", 0, {"a": 240, "nc": 100}, []),
    # Out of reach: a stops at --max-cycles and is named; nc's energy is not conserved (dt 0.2 at
    # V-MAX 10), which more cycles cannot mend: left as it is.
    ("Z=1e-6", 1, {"a": 480, "nc": 100},
     ["point nc not extended: its energy is not conserved",
      "at --max-cycles 480, still above the target: a\n",
      "2 of 2 points above the target (1 at the most cycles, 1 not conserved)"]),
])
def test_extend_says_which_points_miss_their_target(tmp_path, target, status, cycles, messages):
    path = write_grid(tmp_path / "grid.csv", [POINTS[0][:6] + ("a",),
                                              ("30", "0.9", "0.2", "10", "100", "20", "nc")])
    out = tmp_path / "out"
    assert grid("run", path, "--out", out, "--jobs", 2)[0] == 0
    done, _, err = grid("extend", out, "--target-error", target, "--max-cycles", 480)
    assert done == status, err
    for message in messages:
        assert message in err, err
    if status == 0:
        assert "not extended" not in err and "above the target" not in err, err
    for pid, n in cycles.items():
        assert json.loads((out / "points" / f"{pid}.json").read_text())["cycles"] == n, pid


@pytest.mark.skipif(shutil.which("gnuplot") is None, reason="no gnuplot")
def test_gather_marks_what_is_not_measured_and_draws_the_fluids_curve(tmp_path):
    path = write_grid(tmp_path / "grid.csv", [
        ("30", "0.9", "0.01", "2", "3000", "20", "ok"),
        ("30", "1.1", "0.005", "2", "3000", "20", "ok2"),
        ("30", "0.9", "0.01", "2", "30", "20", "notyet"),    # 10 cycles averaged: no error bar
        ("30", "0.9", "0.1", "10", "400", "20", "biased"),   # dt's bias above the error bar
        ("30", "0.9", "0.2", "10", "100", "20", "nc"),       # the energy not conserved
        ("30", "1.1", "0.01", "10", "2000", "20", "drifts"),
        # eta 0.75, a solid's: not on the hard-disc fluid's curve.
        ("30", "1.7841241161527712", "0.01", "2", "200", "20", "solid")])
    out = tmp_path / "out"
    assert grid("run", path, "--out", out, "--jobs", 4)[0] == 0
    # md2d-batch seldom calls a run drifting in a few seconds' runs: one record says so.
    record = json.loads((out / "points" / "drifts.json").read_text())
    record["summary"] = re.sub(r"(\ncompressibility,[^,]*,[^,]*,)ok", r"\g<1>drifting",
                               record["summary"])
    (out / "points" / "drifts.json").write_text(json.dumps(record))
    status, _, err = grid("gather", out)
    assert status == 0, err
    rows = results(out)
    marks = {"ok": None, "ok2": None, "notyet": "not yet", "biased": "biased",
             "nc": "not conserved", "drifts": "drifting", "solid": "not yet"}
    assert rows["solid"]["compressibility_status"] == "not yet"
    assert ("md2d-grid: 5 of 7 points done are not measured like the rest, marked so in "
            "results.png: 1 not conserved: ") in err, err
    for count, mark in [(2, "not yet"), (1, "drifting"), (1, "biased")]:
        assert f"; {count} {mark}: " in err, err

    def drawn(ids):
        return sorted((float(rows[pid]["packing_fraction"]), float(rows[pid]["compressibility"]))
                      for pid in ids)

    curves = plotted(out)
    names = list(curves)
    # The measured points in their V-MAX's series, the others in their mark's curve, each
    # followed by its key entry, whose words start with the status.
    assert sorted(curves["V-MAX 2"]) == drawn(["ok", "ok2"])
    assert "V-MAX 10" in curves and curves["V-MAX 10"] == []
    by_mark = {}
    for k, name in enumerate(names):
        if name.startswith("#"):
            by_mark[names[k + 1].split(":")[0]] = sorted(curves[name])
    assert by_mark == {mark: drawn(pid for pid, m in marks.items() if m == mark)
                       for mark in set(marks.values()) - {None}}
    # The hard-disc curve: the fluid points' references, none past eta 0.70.
    fluid = {float(r["packing_fraction"]): float(r["compressibility_hard_disc"])
             for pid, r in rows.items() if pid != "solid"}
    assert curves[HARD_DISCS] == sorted(fluid.items()) and len(fluid) == 2
