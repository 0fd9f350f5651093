"""The lab's notebooks in examples/ run from top to bottom in a fresh kernel, as
`jupyter-execute` runs them: every experiment's assertion holds and every figure is drawn."""

import os
import pathlib
import tempfile

import nbclient
import nbformat
import pytest
from jupyter_client import KernelManager

EXAMPLES = pathlib.Path(os.environ.get("MD2D_EXAMPLES", pathlib.Path(__file__).parents[2] /
                                       "examples"))
NOTEBOOKS = sorted(EXAMPLES.glob("*.ipynb"))
# Each notebook runs its experiments in some 2 to 15 seconds; a cell that takes two minutes on
# a busy machine has hung.
CELL_TIMEOUT = 120


def test_every_experiment_has_a_notebook():
    assert {p.name for p in NOTEBOOKS} >= {
        "lab-equilibrium.ipynb", "lab-equation-of-state.ipynb", "lab-diffusion.ipynb",
        "lab-time-reversal.ipynb", "lab-melting.ipynb"}


@pytest.mark.parametrize("path", NOTEBOOKS, ids=[p.stem for p in NOTEBOOKS])
def test_notebook_runs_and_draws(path, monkeypatch):
    # The kernel draws inline, as in Jupyter, only when no other backend is named.
    monkeypatch.delenv("MPLBACKEND", raising=False)
    book = nbformat.read(path, as_version=4)
    # Kept without outputs, so that a change shows as code, not as pictures.
    assert all(not c.get("outputs") for c in book.cells if c.cell_type == "code")
    # The kernel inherits this environment (PYTHONPATH: the module of this build) and starts
    # in the notebook's folder, as Jupyter starts it.
    # The kernel's sockets are files of a folder of this test's own, not TCP ports: a port is
    # picked free and only bound later, by the kernel, and kernels started side by side (ctest
    # -j) can pick the same one, which kills one of them.
    with tempfile.TemporaryDirectory(prefix="md2d-kernel-") as sockets:
        kernel = KernelManager(kernel_name="python3", transport="ipc",
                               ip=os.path.join(sockets, "kernel"))
        client = nbclient.NotebookClient(book, km=kernel, timeout=CELL_TIMEOUT,
                                         kernel_name="python3",
                                         resources={"metadata": {"path": str(path.parent)}})
        client.execute()  # raises CellExecutionError with the cell and its traceback
    pictures = [o for c in book.cells if c.cell_type == "code" for o in c.outputs
                if "image/png" in o.get("data", {})]
    assert pictures, "the notebook drew nothing"
