#!/usr/bin/env python3
"""The approach to Maxwell-Boltzmann.

The set-up draws each velocity component uniformly from [0, V-MAX) and removes the mean, so
the speeds start far from equilibrium. Collisions and the Lennard-Jones tail mix them: within
a few cycles the histogram of speeds takes the two-dimensional Maxwell-Boltzmann form
    f(v) = (v / T) exp(-v^2 / 2T),   T = K / N (unit masses, k_B = 1),
and Boltzmann's H falls to its equilibrium value and stays there.

Writes maxwell_boltzmann.png (or the file named as the first argument).
"""

import sys

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402
import numpy as np  # noqa: E402

import md2d  # noqa: E402

OUTPUT = sys.argv[1] if len(sys.argv) > 1 else "maxwell_boltzmann.png"

# 500 discs of diameter 3 at a packing fraction of 0.3: L = N / DENSITY = 108.7.
run = md2d.Run(particles=500, density=4.6, dt=0.02, vmax=2)

# Snapshots of the speeds at these cycles (20 steps of dt each) since the set-up.
snapshots = {}
for cycle in (0, 1, 3, 10, 60):
    run.cycles(cycle - run.cycles_run)
    snapshots[cycle] = np.hypot(*run.velocities.T)

figure, (left, right) = plt.subplots(1, 2, figsize=(11, 4.5))
speeds = np.concatenate(list(snapshots.values()))
edges = np.linspace(0, speeds.max() * 1.05, 36)
for cycle, v in snapshots.items():
    time = cycle * 20 * run.dt
    left.hist(v, bins=edges, density=True, histtype="step", linewidth=1.5,
              label=f"t = {time:g} ({cycle} cycles)")

# Maxwell-Boltzmann at the kinetic energy per particle of the last snapshot; the energy is
# shared with the potential, so T settles a little away from where it started.
T = np.mean(snapshots[60] ** 2) / 2
v = np.linspace(0, edges[-1], 300)
left.plot(v, v / T * np.exp(-v**2 / (2 * T)), "k--", label=f"Maxwell-Boltzmann, T = {T:.3f}")
left.set_xlabel("speed v")
left.set_ylabel("probability density")
left.set_title("Speeds from a uniform start")
left.legend(fontsize=8)

# H = H_x + H_y of the velocity components, every cycle since the set-up, against the value
# of a Maxwell-Boltzmann gas at the same temperature: -ln(2 pi T) - 1.
h = run.table("htheorem")
right.plot(h["time"], h["h"], ".-", markersize=3, label="H of the run")
right.axhline(-np.log(2 * np.pi * T) - 1, color="k", linestyle="--",
              label="Maxwell-Boltzmann")
right.set_xlabel("time")
right.set_ylabel("H")
right.set_title("Boltzmann's H theorem")
right.legend(fontsize=8)

figure.suptitle(f"md2d {md2d.__version__}: N = {run.particle_count}, L = {run.box_length:g}")
figure.tight_layout()
figure.savefig(OUTPUT, dpi=100)
print(f"wrote {OUTPUT}")
