#include "formats/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <new>
#include <random>

namespace lg {
namespace {

constexpr size_t WRITE_BUFFER = size_t(64) << 10;
constexpr int NAME_TRIES = 100;

// A fresh name beside the target, created exclusively with `mode` (the process's umask
// applies as to any new file); -1 when none can be made.
int createBeside(const std::string& target, mode_t mode, std::string& name) {
    static const char LETTERS[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    thread_local std::minstd_rand random{std::random_device{}()};
    for (int attempt = 0; attempt < NAME_TRIES; ++attempt) {
        name = target + ".";
        for (int i = 0; i < 6; ++i) name += LETTERS[random() % (sizeof LETTERS - 1)];
        const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

// Makes a rename in the folder of `path` durable.
bool syncFolder(const std::string& path) {
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    // Some file systems cannot sync a folder at all; that is no failure of this write.
    const bool ok = fsync(fd) == 0 || errno == EINVAL || errno == ENOTSUP;
    close(fd);
    return ok;
}

}  // namespace

bool beginOutputFile(OutputFile& out, const char* path) {
    out = OutputFile{};
    // Writing beside the file a link points to keeps the link and replaces what it names.
    if (char* real = realpath(path, nullptr)) {
        out.target = real;
        std::free(real);
    } else {
        out.target = path;
    }
    // A replaced file keeps its own mode; a new one gets what plain creation gives it.
    struct stat st;
    const bool replacing = stat(out.target.c_str(), &st) == 0 && S_ISREG(st.st_mode);
    std::string name;
    const int fd = createBeside(out.target, 0666, name);
    if (fd < 0) return false;
    FILE* file = fdopen(fd, "wb");
    if (!file || (replacing && fchmod(fd, st.st_mode & 07777) != 0)) {
        if (file) std::fclose(file);
        else close(fd);
        unlink(name.c_str());
        return false;
    }
    // stdio takes a buffer of the size asked for only when it is given one.
    out.buffer.reset(new (std::nothrow) char[WRITE_BUFFER]);
    if (out.buffer) std::setvbuf(file, out.buffer.get(), _IOFBF, WRITE_BUFFER);
    out.file = file;
    out.temporary = name;
    return true;
}

void writeOutput(OutputFile& out, const void* data, size_t size) {
    if (out.failed || size == 0) return;
    if (std::fwrite(data, 1, size, out.file) != size) out.failed = true;
}

bool closeOutputFile(OutputFile& out) {
    if (!out.file) return false;
    bool ok = !out.failed && std::fflush(out.file) == 0 && fsync(fileno(out.file)) == 0;
    ok = std::fclose(out.file) == 0 && ok;
    out.file = nullptr;
    out.buffer.reset();
    if (!ok) {
        unlink(out.temporary.c_str());
        out.temporary.clear();
    }
    return ok;
}

bool placeOutputFile(OutputFile& out) {
    if (out.file || out.temporary.empty()) return false;
    const bool ok = std::rename(out.temporary.c_str(), out.target.c_str()) == 0;
    if (!ok) unlink(out.temporary.c_str());
    out.temporary.clear();
    return ok && syncFolder(out.target);
}

bool finishOutputFile(OutputFile& out) { return closeOutputFile(out) && placeOutputFile(out); }

void abandonOutputFile(OutputFile& out) {
    if (out.file) std::fclose(out.file);
    out.file = nullptr;
    out.buffer.reset();
    if (!out.temporary.empty()) unlink(out.temporary.c_str());
    out.temporary.clear();
}

}  // namespace lg
