#include "FileIO.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace md2d {

namespace {

std::string Reason(int error) { return std::strerror(error); }

// write(2) until everything is written or it fails.
bool WriteAll(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t written = ::write(fd, text.data(), text.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        text.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

}  // namespace

std::string FileMessage(std::string_view what, std::string_view name, std::string_view problem) {
    std::string message;
    message.reserve(what.size() + name.size() + problem.size() + 5);
    message.append(what).append(" '").append(name).append("': ").append(problem);
    return message;
}

std::string SaveFailureMessage(std::string_view what, std::string_view name,
                               std::string_view reason) {
    return FileMessage(what, name, "cannot save it: " + std::string(reason));
}

std::optional<std::string> WriteFileAtomically(const std::filesystem::path& path,
                                               std::string_view text) {
    // A symbolic link stays a link: the file it points to gets the new text.
    std::filesystem::path target = path;
    std::error_code linkError;
    if (std::filesystem::is_symlink(path, linkError)) {
        const auto resolved = std::filesystem::weakly_canonical(path, linkError);
        if (!linkError)
            target = resolved;
    }
    if (target.empty())
        return Reason(ENOENT);
    if (target.filename().empty())
        return Reason(EISDIR);

    // The temporary file sits beside the target, so that the rename cannot cross file systems.
    const std::filesystem::path folder =
        target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
    std::string hidden = ".";
    hidden.append(target.filename().string()).append(".XXXXXX");
    std::string temporary = (folder / hidden).string();
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0)
        return Reason(errno);

    // The permissions an earlier file had, or those of a new file (0666 less the umask).
    mode_t mode = 0;
    struct stat existing {};
    if (::stat(target.c_str(), &existing) == 0 && S_ISREG(existing.st_mode)) {
        mode = existing.st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }

    // Permissions are kept where the file system has them; one without (FAT) still saves.
    ::fchmod(fd, mode);
    int error = 0;
    if (!WriteAll(fd, text) || ::fsync(fd) != 0)
        error = errno;
    if (::close(fd) != 0 && error == 0)
        error = errno;
    if (error == 0 && std::rename(temporary.c_str(), target.c_str()) != 0)
        error = errno;
    if (error != 0) {
        ::unlink(temporary.c_str());
        return Reason(error);
    }

    // The rename itself to disk: best effort, the file is complete either way.
    const int folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (folderFd >= 0) {
        ::fsync(folderFd);
        ::close(folderFd);
    }
    return std::nullopt;
}

CappedRead ReadFileCapped(const std::filesystem::path& path, std::size_t limit) {
    CappedRead read;
    std::error_code error;
    if (std::filesystem::is_regular_file(path, error)) {
        const std::uintmax_t size = std::filesystem::file_size(path, error);
        if (!error && size > limit) {
            read.outcome = CappedRead::Outcome::TooLarge;
            read.size = size;
            return read;
        }
    }

    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        read.outcome = CappedRead::Outcome::CannotOpen;
        read.reason = Reason(errno);
        return read;
    }
    // At most one byte beyond the limit, whatever the file turns out to be.
    char buffer[65536];
    while (read.text.size() <= limit) {
        const std::size_t want = std::min(sizeof buffer, limit + 1 - read.text.size());
        const std::size_t got = std::fread(buffer, 1, want, file);
        read.text.append(buffer, got);
        if (got < want)
            break;
    }
    const bool failed = std::ferror(file) != 0;
    const int readError = errno;
    std::fclose(file);
    if (failed) {
        read.outcome = CappedRead::Outcome::CannotRead;
        read.reason = Reason(readError);
        read.text.clear();
    } else if (read.text.size() > limit) {
        read.outcome = CappedRead::Outcome::TooLarge;
        read.text.clear();
    }
    return read;
}

}  // namespace md2d
