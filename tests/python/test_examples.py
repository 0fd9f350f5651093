"""The examples run as a reader would run them and write their pictures."""

import os
import pathlib
import subprocess
import sys

import pytest

EXAMPLES = pathlib.Path(os.environ.get("MD2D_EXAMPLES", pathlib.Path(__file__).parents[2] /
                                       "examples"))


@pytest.mark.parametrize("script", ["maxwell_boltzmann.py", "isochore.py"])
def test_example_writes_its_png(tmp_path, script):
    done = subprocess.run([sys.executable, str(EXAMPLES / script)], cwd=tmp_path,
                          capture_output=True, text=True, check=False)
    assert done.returncode == 0, done.stderr
    png = tmp_path / script.replace(".py", ".png")
    assert f"wrote {png.name}" in done.stdout
    data = png.read_bytes()
    assert data.startswith(b"\x89PNG\r\n\x1a\n") and len(data) > 20_000
