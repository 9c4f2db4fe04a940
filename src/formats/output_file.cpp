#include "formats/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

namespace lg {
namespace {

constexpr size_t WRITE_BUFFER = 1 << 20;

// A new file gets the mode plain creation would give it; a replaced one keeps its own.
mode_t modeFor(const std::string& target) {
    struct stat st;
    if (stat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return st.st_mode & 07777;
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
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
    std::string name = out.target + ".XXXXXX";
    const int fd = mkstemp(name.data());
    if (fd < 0) return false;
    FILE* file = fdopen(fd, "wb");
    if (!file || fchmod(fd, modeFor(out.target)) != 0) {
        if (file) std::fclose(file);
        else close(fd);
        unlink(name.c_str());
        return false;
    }
    std::setvbuf(file, nullptr, _IOFBF, WRITE_BUFFER);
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
    return ok;
}

bool finishOutputFile(OutputFile& out) { return closeOutputFile(out) && placeOutputFile(out); }

void abandonOutputFile(OutputFile& out) {
    if (out.file) std::fclose(out.file);
    out.file = nullptr;
    if (!out.temporary.empty()) unlink(out.temporary.c_str());
    out.temporary.clear();
}

}  // namespace lg
