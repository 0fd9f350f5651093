// Runs one of this build's programs through the shell and keeps what it printed and how it
// ended, for tests of the command-line tools.
#pragma once

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>

namespace md2d::test {

struct ProgramRun {
    int exitCode;  // -1 when the program did not exit on its own
    std::string out;
    std::string err;
};

inline std::string ReadWholeFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// `program` with `arguments` (shell words), its standard output and error kept in `base`.out
// and `base`.err: a path of the caller's, so that tests running side by side share no file.
inline ProgramRun RunProgram(const std::string& program, const std::string& arguments,
                             const std::string& base) {
    const std::string command =
        "'" + program + "' " + arguments + " >'" + base + ".out' 2>'" + base + ".err'";
    const int status = std::system(command.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadWholeFile(base + ".out"),
            ReadWholeFile(base + ".err")};
}

}  // namespace md2d::test
