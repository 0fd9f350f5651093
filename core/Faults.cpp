/*
 * Builds the exception that stops a command: the fault's kind and the offending text, if any,
 * become a message once, at construction, so handlers read stored strings.
 */
#include "Faults.h"

#include "SimulationState.h"

namespace md2d {

namespace {

std::string MessageFor(FaultKind kind, const std::string& text) {
    switch (kind) {
    case FaultKind::InvalidInteger:
        return "'" + text + "' is not a valid integer value";
    case FaultKind::InvalidReal:
        return "'" + text + "' is not a valid floating point value";
    case FaultKind::DivisionByZero:
        return "Floating point division by zero";
    case FaultKind::Overflow:
        return "Floating point overflow";
    case FaultKind::InvalidOperation:
        return "Invalid floating point operation";
    case FaultKind::TooManyParticles:
        return "'" + text + "' is more than the maximum of " + std::to_string(ParticleCapacity) +
               " particles";
    }
    return "Invalid floating point operation";
}

}  // namespace

// Members initialise in the order the class declares them, so kind_ and text_ are ready when
// message_ reads them. It must read text_, since the parameter has been moved from.
CommandFault::CommandFault(FaultKind kind, std::string text)
    : kind_(kind), text_(std::move(text)), message_(MessageFor(kind_, text_)) {}

const char* FaultKindName(FaultKind kind) {
    switch (kind) {
    case FaultKind::InvalidInteger:
        return "invalid integer";
    case FaultKind::InvalidReal:
        return "invalid real";
    case FaultKind::DivisionByZero:
        return "division by zero";
    case FaultKind::Overflow:
        return "overflow";
    case FaultKind::InvalidOperation:
        return "invalid operation";
    case FaultKind::TooManyParticles:
        break;
    }
    return "too many particles";
}

// Passes no text, so a kind whose message quotes it needs a CommandFault thrown directly.
void RaiseFault(FaultKind kind) { throw CommandFault(kind); }

}  // namespace md2d
