// The per-particle phases of a step for all particles at once: the arithmetic in vectorised
// loops into scratch rows, then stored in order where nothing can wrap or fault, and through
// the plain checked path (StepPhases.h) where something can.
#include "FastPasses.h"
#include "InstructionSets.h"
#include "StepPhases.h"

#include <cmath>
#include <limits>

namespace md2d::detail {

namespace {

[[gnu::always_inline]] inline void
DriftTermsBody(const double* __restrict px, const double* __restrict py,
               const double* __restrict vx, const double* __restrict vy,
               const double* __restrict ax, const double* __restrict ay, int n, double dt,
               double* __restrict x, double* __restrict y, double* __restrict kickedX,
               double* __restrict kickedY) {
    for (int i = 1; i <= n; ++i) {
        x[i] = px[i] + vx[i] * dt + 0.5 * ax[i] * (dt * dt);
        y[i] = py[i] + vy[i] * dt + 0.5 * ay[i] * (dt * dt);
        kickedX[i] = vx[i] + 0.5 * ax[i] * dt;
        kickedY[i] = vy[i] + 0.5 * ay[i] * dt;
    }
}
MD2D_VECTOR_LOOP(Avx2, void, DriftTerms,
                 (const double* __restrict px, const double* __restrict py,
                  const double* __restrict vx, const double* __restrict vy,
                  const double* __restrict ax, const double* __restrict ay, int n, double dt,
                  double* __restrict x, double* __restrict y, double* __restrict kickedX,
                  double* __restrict kickedY),
                 (px, py, vx, vy, ax, ay, n, dt, x, y, kickedX, kickedY))

}  // namespace

void DriftWrapAndHalfKickFast(SimulationState& s, PairSearch& scratch, int n) {
    double* x = scratch.RowA.data();
    double* y = scratch.RowB.data();
    double* kickedX = scratch.RowC.data();
    double* kickedY = scratch.RowD.data();
    DriftTerms(s.PosX.data(), s.PosY.data(), s.VelX.data(), s.VelY.data(), s.AccX.data(),
               s.AccY.data(), n, s.TimeStep, x, y, kickedX, kickedY);
    const double L = s.BoxLength;
    constexpr double largest = std::numeric_limits<double>::max();
    for (int i = 1; i <= n; ++i) {
        // Inside the box nothing wraps; with every value finite nothing faults.
        const bool plain = x[i] >= 0.0 && x[i] <= L && y[i] >= 0.0 && y[i] <= L &&
                           std::fabs(kickedX[i]) <= largest && std::fabs(kickedY[i]) <= largest;
        if (plain) {
            s.PosX[i] = x[i];
            s.PosY[i] = y[i];
            s.VelX[i] = kickedX[i];
            s.VelY[i] = kickedY[i];
        } else {
            DriftWrapAndHalfKickOne(s, i);
        }
    }
}

namespace {

[[gnu::always_inline]] inline void
KickTermsBody(const double* __restrict vx, const double* __restrict vy, const double* __restrict ax,
              const double* __restrict ay, int n, double dt, double* __restrict kickedX,
              double* __restrict kickedY, double* __restrict kinetic) {
    for (int i = 1; i <= n; ++i) {
        kickedX[i] = vx[i] + 0.5 * ax[i] * dt;
        kickedY[i] = vy[i] + 0.5 * ay[i] * dt;
        kinetic[i] = 0.5 * (kickedX[i] * kickedX[i] + kickedY[i] * kickedY[i]);
    }
}
MD2D_VECTOR_LOOP(Avx2, void, KickTerms,
                 (const double* __restrict vx, const double* __restrict vy,
                  const double* __restrict ax, const double* __restrict ay, int n, double dt,
                  double* __restrict kickedX, double* __restrict kickedY,
                  double* __restrict kinetic),
                 (vx, vy, ax, ay, n, dt, kickedX, kickedY, kinetic))

}  // namespace

void HalfKickAndKineticEnergyFast(SimulationState& s, PairSearch& scratch, int n) {
    double* kickedX = scratch.RowA.data();
    double* kickedY = scratch.RowB.data();
    double* kinetic = scratch.RowC.data();
    KickTerms(s.VelX.data(), s.VelY.data(), s.AccX.data(), s.AccY.data(), n, s.TimeStep, kickedX,
              kickedY, kinetic);
    double sum = s.KineticEnergy;
    for (int i = 1; i <= n; ++i)  // in order, as the plain loop adds them
        sum += kinetic[i];
    // A sum of non-negative terms is finite only if every term and velocity was.
    if (!std::isfinite(sum)) {
        HalfKickAndKineticEnergy(s, n);  // faults where the plain loop does
        return;
    }
    for (int i = 1; i <= n; ++i) {
        s.VelX[i] = kickedX[i];
        s.VelY[i] = kickedY[i];
    }
    s.KineticEnergy = sum;
}

}  // namespace md2d::detail
