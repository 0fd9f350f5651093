/*
 * Probes the processor once, during static initialisation, and keeps the result as a fixed
 * ceiling; the set in use is a separate atomic that can move anywhere up to it.
 */
#include "InstructionSets.h"

#include <atomic>

namespace md2d {
namespace {

InstructionSet Detect() {
#if defined(__x86_64__)
    __builtin_cpu_init();
    // Both features are required because the widest copies are compiled for both.
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl"))
        return InstructionSet::Avx512;
    if (__builtin_cpu_supports("avx2"))
        return InstructionSet::Avx2;
#endif
    return InstructionSet::Baseline;
}

const InstructionSet detected = Detect();

// Read on every dispatched call: a relaxed load, as cheap as a plain one.
std::atomic<InstructionSet> active{detected};

}  // namespace

InstructionSet DetectedInstructionSet() { return detected; }

InstructionSet ActiveInstructionSet() { return active.load(std::memory_order_relaxed); }

InstructionSet LimitInstructionSet(InstructionSet widest) {
    // Relies on the enum running from narrowest to widest. The bound is the detected set, not the
    // active one, so a later call can widen again: on an AVX2 processor, Baseline and then Avx512
    // ends at Avx2.
    const InstructionSet chosen = widest < detected ? widest : detected;
    active.store(chosen, std::memory_order_relaxed);
    return chosen;
}

std::string_view InstructionSetName(InstructionSet set) {
    switch (set) {
    case InstructionSet::Avx512:
        return "avx512";
    case InstructionSet::Avx2:
        return "avx2";
    case InstructionSet::Baseline:
        break;
    }
    return "baseline";
}

}  // namespace md2d
