// Files read whole up to a size limit, files written atomically, and the words for a file that
// could not be saved. Plain POSIX, no Qt: the core and the windows save through the same code
// and say the same thing when they cannot.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace md2d {

// A message about a file, in the form every message about a file has: "WHAT 'NAME': PROBLEM",
// without a closing full stop (like the program's fault messages), e.g.
//     run file 'x.md2d': the file is empty
std::string FileMessage(std::string_view what, std::string_view name, std::string_view problem);

// The message for a file that could not be saved, whatever kind of file it is:
//     WHAT 'NAME': cannot save it: REASON
// e.g. "run file 'x.md2d': cannot save it: No space left on device", with `what` one of
// "run file", "CSV file", "picture".
std::string SaveFailureMessage(std::string_view what, std::string_view name,
                               std::string_view reason);

// Writes `text` atomically: into a temporary file in the same folder, flushed to disk, then
// renamed over `path` (over the file a symbolic link points to, for a link). An earlier file's
// permissions are kept; a new file gets 0666 less the umask. Returns the reason of a failure
// (the system's words for it, e.g. "No space left on device"); then no temporary file is left
// and an earlier file at `path` is untouched.
std::optional<std::string> WriteFileAtomically(const std::filesystem::path& path,
                                               std::string_view text);

// A file read whole, or why not.
struct CappedRead {
    enum class Outcome {
        Read,        // `text` holds the whole file
        CannotOpen,  // `reason` says why
        CannotRead,  // `reason` says why
        TooLarge,    // above the limit; `size` is set when the file system told it beforehand
    };
    Outcome outcome = Outcome::Read;
    std::string text;
    std::string reason;
    std::optional<std::uintmax_t> size;  // bytes
};

// Reads the file at `path` whole unless it is larger than `limit` bytes. A regular file whose
// size says so is refused before it is opened; any other file is read to at most one byte
// beyond the limit, so that no file, however large, takes more memory than that.
CappedRead ReadFileCapped(const std::filesystem::path& path, std::size_t limit);

}  // namespace md2d
