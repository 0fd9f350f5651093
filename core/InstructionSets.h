// The instruction sets md2d's vectorised loops are compiled for. On x86-64 each such loop is
// compiled once per set (`MD2D_VECTOR_LOOP`) and the call picks, at run time, the widest copy
// the processor can execute. Every copy gives the same bits: no fused multiply-add, no
// reassociation (see the core's compile options). Elsewhere, WebAssembly among them, a loop is
// compiled once, for the target.
//
// The choice is made here rather than by the compiler's function multi-versioning, which not
// every compiler of ours dispatches correctly, and so that tests and benchmarks can run each
// copy on a processor that has the widest set.
#pragma once

#include <string_view>

namespace md2d {

enum class InstructionSet {
    Baseline,  // x86-64's SSE2, or whatever the target guarantees
    Avx2,
    Avx512,  // AVX-512 F and VL
};

// The widest set this processor executes (Baseline off x86-64).
InstructionSet DetectedInstructionSet();

// The set the loops use now: the detected one unless limited below it.
InstructionSet ActiveInstructionSet();

// Uses at most `widest` from now on (never more than the processor has); returns the set now in
// use. For comparing the copies in tests and benchmarks; the copies give the same results, so
// this may be changed between any two calls of the core, from any thread.
InstructionSet LimitInstructionSet(InstructionSet widest);

std::string_view InstructionSetName(InstructionSet set);

}  // namespace md2d

// MD2D_VECTOR_LOOP(Widest, Result, Name, (parameters), (arguments)) defines the function
// `Result Name(parameters)` as a call of `Name##Body(arguments)`, an always-inline function
// holding the loop, compiled once for each set up to `Widest` (Avx2 or Avx512).
#if defined(__x86_64__)
// The AVX-512 copy, and its case, only where the loop has one.
#define MD2D_VECTOR_LOOP_COPY_Avx512(Result, Name, Parameters, Arguments)                          \
    [[gnu::target("avx512f,avx512vl")]] static Result Name##Avx512 Parameters {                    \
        return Name##Body Arguments;                                                               \
    }
#define MD2D_VECTOR_LOOP_COPY_Avx2(Result, Name, Parameters, Arguments)
#define MD2D_VECTOR_LOOP_CASE_Avx512(Name, Arguments)                                              \
    case ::md2d::InstructionSet::Avx512:                                                           \
        return Name##Avx512 Arguments;
#define MD2D_VECTOR_LOOP_CASE_Avx2(Name, Arguments) case ::md2d::InstructionSet::Avx512:
#define MD2D_VECTOR_LOOP(Widest, Result, Name, Parameters, Arguments)                              \
    MD2D_VECTOR_LOOP_COPY_##Widest(Result, Name, Parameters, Arguments)                            \
        [[gnu::target("avx2")]] static Result Name##Avx2 Parameters {                              \
        return Name##Body Arguments;                                                               \
    }                                                                                              \
    static Result Name##Baseline Parameters { return Name##Body Arguments; }                       \
    Result Name Parameters {                                                                       \
        switch (::md2d::ActiveInstructionSet()) {                                                  \
            MD2D_VECTOR_LOOP_CASE_##Widest(Name, Arguments) case ::md2d::InstructionSet::Avx2      \
                : return Name##Avx2 Arguments;                                                     \
        case ::md2d::InstructionSet::Baseline:                                                     \
            break;                                                                                 \
        }                                                                                          \
        return Name##Baseline Arguments;                                                           \
    }
#else
#define MD2D_VECTOR_LOOP(Widest, Result, Name, Parameters, Arguments)                              \
    Result Name Parameters { return Name##Body Arguments; }
#endif
