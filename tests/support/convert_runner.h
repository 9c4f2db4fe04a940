// The converter run in-process as `lumagrid-convert args...`, its output and errors caught.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "commands/convert.h"

namespace lgtest {

struct ConvertRun {
    int status;
    std::string out, err;
};

// `argv` holds pointers into `args`, which stays alive for the whole call.
inline ConvertRun runConverter(const std::vector<std::string>& args, const lg::ConvertSources& sources) {
    std::vector<const char*> argv = {"lumagrid-convert"};
    for (const std::string& a : args) argv.push_back(a.c_str());
    char *outText = nullptr, *errText = nullptr;
    size_t outSize = 0, errSize = 0;
    FILE* out = open_memstream(&outText, &outSize);
    FILE* err = open_memstream(&errText, &errSize);
    ConvertRun r;
    r.status = lg::runConvert(int(argv.size()), argv.data(), sources, out, err);
    // The memory streams update `outText` and `outSize` only on flush or close, so both streams
    // are closed before their text is copied and freed.
    std::fclose(out);
    std::fclose(err);
    r.out.assign(outText, outSize);
    r.err.assign(errText, errSize);
    std::free(outText);
    std::free(errText);
    return r;
}

}  // namespace lgtest
