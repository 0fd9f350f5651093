"""The build of `pip install .` (pyproject.toml): the module md2d through CMake.

CMake builds the module exactly as tools/build.sh does (the core library, its floating-point
flags, musl's elementary functions), for the Python that runs pip, so the installed module
computes the same bits as build/python's. The windows, tests and benchmarks are not built.
"""

import os
import pathlib
import re
import shutil
import subprocess
import sys
import sysconfig

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

ROOT = pathlib.Path(__file__).resolve().parent


def version():
    """The version of project() in CMakeLists.txt."""
    text = (ROOT / "CMakeLists.txt").read_text(encoding="utf-8")
    return re.search(r"project\(md2d VERSION (\d+\.\d+\.\d+)", text).group(1)


class CMakeBuild(build_ext):
    """Configures md2d with the module alone, builds its target and copies it into place."""

    def build_extension(self, ext):
        if shutil.which("cmake") is None:
            sys.exit("building md2d needs CMake and a C++20 compiler: on Debian "
                     "`bash tools/install-deps.sh` (or apt-get install cmake g++ python3-dev "
                     "pybind11-dev nlohmann-json3-dev)")
        folder = pathlib.Path(self.build_temp).resolve() / "cmake"
        subprocess.run(["cmake", "-S", str(ROOT), "-B", str(folder),
                        "-DCMAKE_BUILD_TYPE=Release", "-DMD2D_BUILD_UI=OFF",
                        "-DMD2D_BUILD_BENCHMARKS=OFF", "-DBUILD_TESTING=OFF",
                        "-DMD2D_PYTHON_REQUIRED=ON", f"-DPython_EXECUTABLE={sys.executable}"],
                       check=True)
        jobs = self.parallel or os.cpu_count() or 1
        subprocess.run(["cmake", "--build", str(folder), "--target", "md2d_python",
                        "--parallel", str(jobs)], check=True)
        built = folder / "python" / ("md2d" + sysconfig.get_config_var("EXT_SUFFIX"))
        target = pathlib.Path(self.get_ext_fullpath(ext.name))
        target.parent.mkdir(parents=True, exist_ok=True)
        shutil.copyfile(built, target)


setup(
    version=version(),
    ext_modules=[Extension("md2d", sources=[])],
    cmdclass={"build_ext": CMakeBuild},
    # Beside CMake's build/ (tools/build.sh), not in it.
    options={"build": {"build_base": "build-pip"}, "egg_info": {"egg_base": "build-pip"}},
)
