// md2d-hard-discs: the exact event-driven hard-disc fluid, md2d's reference for the dense fluid.
//
// Sets up N discs of diameter 3 on a square lattice at packing fraction eta with Gaussian
// velocities from --seed (T = 1, zero momentum), runs them for --equilibrate time units, then
// measures over --time and prints md2d-batch's summary format (quantity,mean,error,status).
// Exit status 0 done, 2 a usage error.
#include "HardDiscs.h"
#include "References.h"
#include "Version.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>

namespace {

namespace hd = md2d::hard_discs;

// Written by hand, so the defaults and the 0.1 interval quoted here have to be changed together
// with Options and Interval below.
constexpr const char* Usage =
    "usage: md2d-hard-discs [--particles N] [--packing-fraction ETA] [--time T]\n"
    "                       [--equilibrate T] [--seed N] [--help] [--version]\n"
    "\n"
    "Exact event-driven dynamics of hard discs of diameter 3 and unit mass in a periodic\n"
    "square box: N discs (default 500) at packing fraction ETA = N pi 9/4 / L^2 (default\n"
    "0.45), started on a square lattice with Gaussian velocities drawn from --seed (default\n"
    "1), zero total momentum and T = K/(N - 1) = 1. They run --equilibrate time units\n"
    "(default 200), then are measured over --time (default 2000) in intervals of 0.1, and a\n"
    "CSV table quantity,mean,error,status is printed, the errors by block averaging:\n"
    "  compressibility   Z = 1 + (sum over collisions of r_ij . dp_i) / (2 K t)\n"
    "  contact_value     g(3+) = (Z - 1) / (2 eta)\n"
    "  collision_rate    collisions per particle per time unit, 2 C / (N t)\n"
    "then temperature, packing_fraction, number_density, the hard-disc equation of state's\n"
    "compressibility_hard_disc (Liu 2020) and collision_rate_enskog, collisions and\n"
    "energy_change_relative. Exit status: 0 done, 2 a usage error.\n";

// Returns the exit status so that a caller can report and stop in one statement. The message goes
// to stderr, which keeps stdout for the CSV table.
int UsageError(const std::string& message) {
    std::fprintf(stderr, "md2d-hard-discs: %s\nTry 'md2d-hard-discs --help' for the options.\n",
                 message.c_str());
    return 2;
}

// The whole text as a number of type T, or false.
template <typename T> bool ReadNumber(std::string_view text, T& value) {
    // from_chars skips no leading blanks and takes no plus sign, and it stops at the first
    // character that doesn't fit. The test of end therefore refuses "12abc", although value may
    // already hold 12 by then, so callers must not use value after false.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc{} && end == text.data() + text.size();
}

struct Options {
    hd::Settings settings;
    double time = 2000.0;
    double equilibrate = 200.0;
};

// In time units. It is passed to Measure and also sets the shortest --time, ten intervals: 10 *
// 0.1 = 1. The default 2000 time units make 20000 intervals.
constexpr double Interval = 0.1;

// Returns an exit status when the program should stop (0 after --help or --version, 2 on a
// usage error), -1 to go on.
int ParseArguments(int argc, char** argv, Options& options) {
    for (int a = 1; a < argc; ++a) {
        std::string_view arg = argv[a];
        std::string_view value;
        bool hasValue = false;
        // Splits at the first '=': "--seed=7" becomes the name "--seed" and the value "7". The
        // value has to be cut out before arg is shortened. "--seed=" counts as having a value, an
        // empty one, so the next argument isn't consumed and ReadNumber refuses it.
        if (const auto eq = arg.find('='); arg.starts_with("--") && eq != arg.npos) {
            value = arg.substr(eq + 1);
            arg = arg.substr(0, eq);
            hasValue = true;
        }
        if (arg == "--help" || arg == "-h") {
            std::fputs(Usage, stdout);
            return 0;
        }
        if (arg == "--version") {
            std::printf("md2d-hard-discs %s\n", md2d::Version);
            return 0;
        }
        // Tested before a value is fetched, so an unknown last argument is reported as unknown and
        // not as lacking a value. It also leaves --equilibrate as the sole name that can reach the
        // final else below.
        if (arg != "--particles" && arg != "--packing-fraction" && arg != "--time" &&
            arg != "--equilibrate" && arg != "--seed")
            return UsageError("unknown argument '" + std::string(arg) + "'");
        if (!hasValue) {
            if (a + 1 >= argc)
                return UsageError(std::string(arg) + " needs a value");
            // Takes the next argument whatever it looks like: in "--time --seed" the value is
            // "--seed", which then fails as a number.
            value = argv[++a];
        }
        const std::string quoted = "'" + std::string(value) + "'";
        if (arg == "--particles") {
            // The number is read straight into the settings. A refused one may stay there, which
            // does no harm because the usage error ends the program. At least 2 particles are
            // needed since T = K/(N - 1) divides by zero for one.
            if (!ReadNumber(value, options.settings.Particles) || options.settings.Particles < 2 ||
                options.settings.Particles > 1000000)
                return UsageError("--particles takes a whole number from 2 to 1000000, not " +
                                  quoted);
        } else if (arg == "--seed") {
            if (!ReadNumber(value, options.settings.Seed))
                return UsageError("--seed takes a whole number from 0 to 2^64 - 1, not " + quoted);
        } else {
            double x = 0.0;
            // from_chars also reads "inf" and "nan" as doubles, hence the isfinite test.
            if (!ReadNumber(value, x) || !std::isfinite(x))
                return UsageError(std::string(arg) + " takes a number, not " + quoted);
            if (arg == "--packing-fraction") {
                if (!(x > 0.0 && x < 1.0))
                    return UsageError("--packing-fraction takes a number above 0 and below 1, "
                                      "not " +
                                      quoted);
                options.settings.PackingFraction = x;
            } else if (arg == "--time") {
                if (!(x >= 10 * Interval && x <= 1e9))
                    return UsageError("--time takes a time from 1 to 1e9 time units, not " +
                                      quoted);
                options.time = x;
            } else {
                if (!(x >= 0.0 && x <= 1e9))
                    return UsageError("--equilibrate takes a time from 0 to 1e9 time units, not " +
                                      quoted);
                options.equilibrate = x;
            }
        }
    }
    // Checked after the loop because the settings are judged together, and the options may come in
    // any order or be left at their defaults. A message that starts with the terminator means no
    // problem.
    if (const char* problem = hd::SettingsProblem(options.settings); *problem != '\0') {
        char state[96];
        std::snprintf(state, sizeof state, ": %d particles at packing fraction %g",
                      options.settings.Particles, options.settings.PackingFraction);
        return UsageError(problem + std::string(state));
    }
    return -1;
}

// A mean or error that isn't finite becomes an empty field while its comma is still printed, so a
// row keeps four fields: a temperature of 1 without an error gives "temperature,1,,ok". 17
// significant digits let a double be read back unchanged.
void Row(const char* quantity, double mean, double error, const char* status) {
    std::printf("%s,", quantity);
    if (std::isfinite(mean))
        std::printf("%.17g", mean);
    std::printf(",");
    if (std::isfinite(error))
        std::printf("%.17g", error);
    std::printf(",%s\n", status);
}

void Row(const char* quantity, const md2d::Estimate& e) {
    Row(quantity, e.Mean, e.Error, md2d::StatusText(e.Status));
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    // -1 means go on, so 0 from --help has to stop here too.
    if (const int status = ParseArguments(argc, argv, options); status >= 0)
        return status;
    hd::System system(options.settings);
    const hd::Result result = hd::Measure(system, options.equilibrate, options.time, Interval);
    // Density and packing fraction come from the system's own count and box length, not from the
    // option text, so the rows below describe the box that was run. At eta = 0.45 the density is
    // 0.45 / (9 pi / 4), about 0.0637.
    const double n = md2d::NumberDensity(system.Count(), system.BoxLength());
    const double eta = md2d::PackingFraction(n);
    std::printf("quantity,mean,error,status\n");
    Row("compressibility", result.Compressibility);
    Row("contact_value", result.ContactValue);
    Row("collision_rate", result.CollisionRate);
    Row("temperature", result.Temperature, NAN, "ok");
    Row("packing_fraction", eta, NAN, "ok");
    Row("number_density", n, NAN, "ok");
    // The theoretical values use the same eta, density and measured temperature as the rows above,
    // so they can be compared directly with compressibility and collision_rate.
    Row("compressibility_hard_disc", md2d::HardDiscCompressibility(eta), NAN, "ok");
    Row("collision_rate_enskog", md2d::EnskogCollisionRate(n, result.Temperature), NAN, "ok");
    Row("collisions", static_cast<double>(result.Collisions), NAN, "ok");
    Row("energy_change_relative", result.EnergyChange, NAN, "ok");
    // stdout is buffered, so a failed write may show up only at the flush; ferror catches one that
    // failed earlier. Either gives status 1, so a script doesn't take a cut-off table for a
    // complete one.
    return std::fflush(stdout) == 0 && std::ferror(stdout) == 0 ? 0 : 1;
}
