"""`pip install .` in a fresh venv, offline from Debian's packages, gives a module that runs as
this build's does, bit for bit."""

import hashlib
import json
import os
import pathlib
import shutil
import subprocess
import sys

SOURCE = pathlib.Path(os.environ.get("MD2D_SOURCE", pathlib.Path(__file__).parents[2]))

# A liquid run through every kind of result; each array's bytes are hashed.
RUN = """
import hashlib, json, md2d
run = md2d.Run(particles=60, density=1.6, dt=0.05, vmax=2, warmup=10)
run.cycles(60)
arrays = {"positions": run.positions, "velocities": run.velocities}
arrays.update((name, run.table(name)) for name in ("measurements", "physics", "summary", "rdf"))
print(json.dumps({"file": md2d.__file__, "version": md2d.__version__,
                  **{name: hashlib.sha256(a.tobytes()).hexdigest() for name, a in arrays.items()}}))
"""


def copy_of_the_source(folder):
    """The source as a checkout has it: no build folders, no version control, no npm modules."""
    def left_out(directory, names):
        top = pathlib.Path(directory) == SOURCE
        return [n for n in names if n in ("node_modules", "__pycache__") or n.endswith(
            ".egg-info") or (top and (n.startswith("build") or n in (".git", "out")))]
    return shutil.copytree(SOURCE, folder, ignore=left_out)


def results(python, cwd, env):
    done = subprocess.run([str(python), "-c", RUN], cwd=cwd, env=env, capture_output=True,
                          text=True, check=False)
    assert done.returncode == 0, done.stderr
    return json.loads(done.stdout)


def test_pip_install_builds_the_same_module_as_cmake(tmp_path):
    # pip, the venv and the installed module see nothing of this build or of this machine's
    # pip settings (the sanitizers' preload too stays with the CMake-built module).
    clean = {k: v for k, v in os.environ.items()
             if not k.startswith(("PIP_", "PYTHON", "LD_PRELOAD", "ASAN_", "UBSAN_", "LSAN_"))}
    clean["PIP_CONFIG_FILE"] = os.devnull
    source = copy_of_the_source(tmp_path / "source")
    before = set(os.listdir(source))
    venv = tmp_path / "venv"
    subprocess.run([sys.executable, "-m", "venv", "--system-site-packages", str(venv)],
                   env=clean, check=True)
    done = subprocess.run([str(venv / "bin" / "pip"), "install", "--no-build-isolation",
                           "--no-index", "--no-cache-dir", "--disable-pip-version-check", "."],
                          cwd=source, env=clean, capture_output=True, text=True, check=False)
    assert done.returncode == 0, done.stdout + done.stderr
    # The build's files go to build-pip/, beside CMake's build/, none among the sources.
    assert set(os.listdir(source)) - before == {"build-pip"}

    elsewhere = tmp_path / "elsewhere"
    elsewhere.mkdir()
    installed = results(venv / "bin" / "python", elsewhere, clean)
    built = results(sys.executable, elsewhere, os.environ)
    assert pathlib.Path(installed.pop("file")).is_relative_to(venv / "lib")
    assert not pathlib.Path(built.pop("file")).is_relative_to(venv)
    assert installed == built
