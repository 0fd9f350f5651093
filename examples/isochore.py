#!/usr/bin/env python3
"""An isochore: the pressure against the temperature at one density, with error bars.

Each V-MAX sets up a run whose temperature follows from the velocities it draws; after the
warm-up, the virial pressure and the temperature are averaged with block-averaged standard
errors. Beside them: the ideal gas, the low-density expansion with the second and third virial
coefficients of the model, and the hard-disc equation of state (the hard cores alone), all from
md2d's summary at the run's own temperature, each on the kinetic part K/L^2 = (N - 1) T / L^2
that the virial pressure has (the centre of mass does not move).

Writes isochore.png (or the file named as the first argument).
"""

import sys

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402
import numpy as np  # noqa: E402

import md2d  # noqa: E402

OUTPUT = sys.argv[1] if len(sys.argv) > 1 else "isochore.png"

# L = N / DENSITY = 117.6: number density n = N / L^2 = 0.0145, packing fraction 0.10.
PARTICLES, DENSITY = 200, 1.7


def shown(estimate):
    """A run average as text: its mean and error, or why it has no error."""
    mean, error, status = estimate
    return f"{mean:.5g} +- {error:.2g}" if status == "ok" else f"{mean:.5g} ({status})"


rows = []
for vmax in (0.5, 1, 1.5, 2, 3, 4, 6):
    # The time step shrinks with the speeds, so that a step moves a disc about 0.04 at most.
    run = md2d.Run(particles=PARTICLES, density=DENSITY, dt=round(0.04 / vmax, 4), vmax=vmax)
    run.cycles(2000)
    s = run.summary()
    rows.append((s["temperature"][:2], s["pressure"][:2], s["compressibility"][:2],
                 s["pressure_ideal"], s["pressure_low_density"], s["compressibility_hard_disc"],
                 s["number_density"]))
    print(f"V-MAX {vmax:>3}: T = {shown(s['temperature'])}, P = {shown(s['pressure'])}")

(T, dT), (P, dP), (Z, dZ) = (np.array([r[i] for r in rows]).T for i in (0, 1, 2))
ideal, low_density, z_hard, n = (np.array([r[i] for r in rows]) for i in (3, 4, 5, 6))
order = np.argsort(T)

figure, (left, right) = plt.subplots(1, 2, figsize=(12, 5))
left.errorbar(T, P, xerr=dT, yerr=dP, fmt="o", capsize=3, label="md2d (virial pressure)")
left.plot(T[order], ideal[order], ":", label="ideal gas  (N-1)T/L^2")
left.plot(T[order], low_density[order], "--", label="low density  (N-1)T/L^2 (1 + B2 n + B3 n^2)")
left.plot(T[order], (ideal * z_hard)[order], "-.", label="hard discs  (N-1)T/L^2 Z_HD(eta)")
left.set_xlabel("temperature T")
left.set_ylabel("pressure P")
left.legend()

# Z = PA/K magnifies what the pressure plot hides: the Lennard-Jones tail pulls the pressure
# below the hard discs' as the temperature falls (B2 grows less positive).
right.errorbar(T, Z, yerr=dZ, fmt="o", capsize=3, label="md2d  Z = PA/K")
right.plot(T[order], (low_density / ideal)[order], "--", label="low density  1 + B2 n + B3 n^2")
right.plot(T[order], z_hard[order], "-.", label="hard discs  Z_HD(eta)")
right.set_xscale("log")
right.set_xlabel("temperature T")
right.set_ylabel("compressibility factor Z")
right.legend()
figure.suptitle(f"Isochore at n = {n[0]:.4g}: N = {PARTICLES}, L = {PARTICLES / DENSITY:.4g}")
figure.tight_layout()
figure.savefig(OUTPUT, dpi=100)
print(f"wrote {OUTPUT}")
