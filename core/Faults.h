// Faults that stop a command where they happen.
//
// A command (INITIALIZE, a step cycle) stops at the first failed text conversion or
// floating-point fault without storing the faulting value; whatever it stored before stays.
// Faults travel as a CommandFault exception to the handler that reports them.
//
// Floating-point faults are detected on the values about to be stored: every stored value
// comes from finite operands, so a non-finite result of + - * or sqrt is an overflow, and
// divisions check their divisor first (x/0 is a division by zero, 0/0 an invalid operation).
// Underflow and inexact results are not faults.
#pragma once

#include <cmath>
#include <exception>
#include <string>
#include <string_view>

namespace md2d {

enum class FaultKind {
    InvalidInteger,  // text did not convert to an integer
    InvalidReal,     // text did not convert to a real number
    DivisionByZero,
    Overflow,
    InvalidOperation,
    TooManyParticles,  // a particle count above ParticleCapacity
};

class CommandFault : public std::exception {
public:
    explicit CommandFault(FaultKind kind, std::string text = {});

    FaultKind Kind() const { return kind_; }
    // The text that failed to convert (conversion faults only), exactly as it was read.
    const std::string& Text() const { return text_; }
    // The message without a closing full stop, e.g. "'abc' is not a valid integer value".
    const std::string& Message() const { return message_; }
    const char* what() const noexcept override { return message_.c_str(); }

private:
    FaultKind kind_;
    std::string text_;
    std::string message_;
};

// The kind in words, as the Python module and the web edition name it: "invalid integer",
// "invalid real", "division by zero", "overflow", "invalid operation", "too many particles".
const char* FaultKindName(FaultKind kind);

[[noreturn]] void RaiseFault(FaultKind kind);

// The value to be stored, or an overflow fault when it is not finite.
inline double Checked(double value) {
    if (!std::isfinite(value)) [[unlikely]]
        RaiseFault(FaultKind::Overflow);
    return value;
}

// numerator / denominator with the faults of a division.
inline double CheckedDivide(double numerator, double denominator) {
    if (denominator == 0.0) [[unlikely]]
        RaiseFault(numerator == 0.0 ? FaultKind::InvalidOperation : FaultKind::DivisionByZero);
    return Checked(numerator / denominator);
}

}  // namespace md2d
