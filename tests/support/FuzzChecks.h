// Checks shared by the libFuzzer targets: a failed check aborts with its reason, which the
// fuzzer reports with the input that caused it.
#pragma once

#include "Faults.h"
#include "StateChecks.h"

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

namespace md2d::test {

inline void Check(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "failed: %s\n", what);
        std::abort();
    }
}

// The message of the fault that `action` raises, or nothing; a message the program could not
// show fails the check.
template <typename Action> std::optional<std::string> CheckedFaultOf(Action&& action) {
    try {
        action();
    } catch (const CommandFault& fault) {
        Check(KnownFaultMessage(fault.Message(), fault.Text()), "unknown message");
        return fault.Message();
    }
    return std::nullopt;
}

}  // namespace md2d::test
