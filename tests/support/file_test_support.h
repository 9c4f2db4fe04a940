// Shared pieces of the file tests: fake dialogs and picture decoder, whole-file reads and writes.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "commands/startup.h"
#include "scratch_dir.h"
#include "test_app.h"

namespace lgtest {

// A core instance that also stands for its state, with the dots of any page at hand.
struct App : TestApp {
    using TestApp::TestApp;
    operator lg::Lumagrid&() { return app; }
    uint8_t* dots(int32_t p) { return app.store.pages[p].dots; }
};

// Dialogs that answer with preset paths and record what they were asked and shown.
struct FakeDialogs {
    std::string openPath;  // empty: cancel
    std::string savePath;  // empty: cancel
    std::vector<std::pair<std::string, std::string>> labelsAndPatterns;
    std::string defaultext;
    std::vector<std::pair<std::string, std::string>> errors;  // (title, text)
    // The fit mode the last open dialog started from (null: it offered none), and the one the
    // user picks in it (none picked: the dialog's own is kept).
    std::optional<lg::FitMode> fitOffered;
    std::optional<lg::FitMode> fitChosen;
    std::optional<lg::Timing> timingOffered;  // the same for the timing of animations
    std::optional<lg::Timing> timingChosen;
    // The recovery copies offered at start (text, restorable), and what the user picks for
    // each in turn (missing ones: kept).
    std::vector<std::pair<std::string, bool>> recoveryOffers;
    std::vector<lg::RecoveryChoice> recoveryChoices;
    bool replace = true;                 // the answer to every question before files are replaced
    std::vector<std::string> questions;  // ... and the questions asked
    bool saveConfirms = false;           // the last save dialog was to confirm a replaced file
    // The text dialog: the line it gives (empty: cancel), a font picked in it (empty: the one
    // shown stays), and the font it showed.
    std::string text;
    std::string pickedFont;
    std::string fontShown;

    void attach(lg::Lumagrid& app) {
        app.dialogs.user = this;
        app.dialogs.askOpenPath = [](void* user, const lg::FileFilter* filters, int count, char* path, lg::FitMode* fit,
                                     lg::Timing* timing) {
            auto* self = static_cast<FakeDialogs*>(user);
            self->labelsAndPatterns.clear();
            for (int i = 0; i < count; ++i) self->labelsAndPatterns.emplace_back(filters[i].label, filters[i].pattern);
            self->fitOffered = fit ? std::optional<lg::FitMode>(*fit) : std::nullopt;
            if (fit && self->fitChosen) *fit = *self->fitChosen;
            self->timingOffered = timing ? std::optional<lg::Timing>(*timing) : std::nullopt;
            if (timing && self->timingChosen) *timing = *self->timingChosen;
            return self->answer(self->openPath, path);
        };
        app.dialogs.askSavePath = [](void* user, lg::FileFilter filter, const char* ext, bool confirm, char* path) {
            auto* self = static_cast<FakeDialogs*>(user);
            self->saveConfirms = confirm;
            self->labelsAndPatterns = {{filter.label, filter.pattern}};
            self->defaultext = ext ? ext : "";
            return self->answer(self->savePath, path);
        };
        app.dialogs.showError = [](void* user, const char* text, const char* title) {
            static_cast<FakeDialogs*>(user)->errors.emplace_back(title, text);
        };
        app.dialogs.askRecovery = [](void* user, lg::RecoveryOffer* offers, int count) {
            auto* self = static_cast<FakeDialogs*>(user);
            self->recoveryOffers.clear();
            for (int i = 0; i < count; ++i) {
                self->recoveryOffers.emplace_back(offers[i].text, offers[i].restorable);
                if (size_t(i) < self->recoveryChoices.size()) offers[i].choice = self->recoveryChoices[size_t(i)];
            }
        };
        app.dialogs.confirmReplace = [](void* user, const char* question) {
            auto* self = static_cast<FakeDialogs*>(user);
            self->questions.emplace_back(question);
            return self->replace;
        };
        app.dialogs.askText = [](void* user, lg::TextRequest* request) {
            auto* self = static_cast<FakeDialogs*>(user);
            self->fontShown = request->fontresolved;
            if (self->text.empty()) return false;
            std::snprintf(request->text, sizeof request->text, "%s", self->text.c_str());
            if (!self->pickedFont.empty()) std::snprintf(request->fontname, sizeof request->fontname, "%s", self->pickedFont.c_str());
            return true;
        };
    }
    bool answer(const std::string& given, char* path) {
        if (given.empty() || given.size() >= lg::PATH_BUFFER) return false;
        std::memcpy(path, given.c_str(), given.size() + 1);
        return true;
    }
};

// A picture decoder over one picture held in memory (pixels 0x00BBGGRR, stored as given:
// it has no orientation to apply). A picture above the request's limit is refused, or, when
// `reducible`, decoded at 1/2, 1/4 or 1/8 of its size (each side rounded up, the top-left
// pixel of each block) as a JPEG decoder does.
struct FakeDecoder {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint32_t> pixels;
    bool decodable = true;
    bool reducible = false;
    std::vector<std::string> loaded;  // paths decoded (probes not counted)
    std::vector<lg::PictureRequest> requests;
    int live = 0;  // pictures loaded and not yet released

    struct Held {
        FakeDecoder* self;
        int32_t step;  // source pixels per delivered pixel
    };

    void attach(lg::Lumagrid& app) {
        app.picture.user = this;
        app.picture.probe = [](void* user, const char*, int32_t* w, int32_t* h) {
            auto* self = static_cast<FakeDecoder*>(user);
            if (!self->decodable) return false;
            *w = self->width;
            *h = self->height;
            return true;
        };
        app.picture.load = [](void* user, const char* path, const lg::PictureRequest& request, lg::DecodedPicture* picture) {
            auto* self = static_cast<FakeDecoder*>(user);
            if (!self->decodable) return lg::PictureLoad::NotPicture;
            int32_t step = 1, w = self->width, h = self->height;
            while (int64_t(w) * h > request.maxpixels) {
                if (!self->reducible || step == 8) {
                    picture->width = self->width;
                    picture->height = self->height;
                    return lg::PictureLoad::TooLarge;
                }
                step *= 2;
                w = (self->width + step - 1) / step;
                h = (self->height + step - 1) / step;
            }
            self->loaded.emplace_back(path);
            self->requests.push_back(request);
            picture->width = w;
            picture->height = h;
            picture->handle = new Held{self, step};
            self->live += 1;
            return lg::PictureLoad::Ok;
        };
        app.picture.readRow = [](void*, const lg::DecodedPicture* picture, int32_t y, uint32_t* out) {
            const auto* held = static_cast<const Held*>(picture->handle);
            const FakeDecoder& d = *held->self;
            for (int32_t x = 0; x < picture->width; ++x)
                out[x] = d.pixels[size_t(y) * held->step * size_t(d.width) + size_t(x) * held->step];
        };
        app.picture.release = [](void* user, lg::DecodedPicture* picture) {
            delete static_cast<Held*>(picture->handle);
            picture->handle = nullptr;
            static_cast<FakeDecoder*>(user)->live -= 1;
        };
    }
    void fill(int32_t w, int32_t h, uint32_t bgr) {
        width = w;
        height = h;
        pixels.assign(size_t(w) * size_t(h), bgr);
    }
};

inline std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void writeAll(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

// A binary PPM ("P6 w h 255") as 0x00RRGGBB values; empty when it is none.
inline std::vector<uint32_t> readPpm(const std::string& path, uint32_t& width, uint32_t& height) {
    const std::string b = readAll(path);
    unsigned w = 0, h = 0, maxval = 0;
    int used = 0;
    const std::string head = b.substr(0, 32);
    if (std::sscanf(head.c_str(), "P6 %u %u %u%n", &w, &h, &maxval, &used) != 3 || maxval != 255) return {};
    width = w;
    height = h;
    std::vector<uint32_t> rgb;
    for (size_t i = size_t(used) + 1; i + 2 < b.size(); i += 3)
        rgb.push_back(uint32_t(uint8_t(b[i])) << 16 | uint32_t(uint8_t(b[i + 1])) << 8 | uint8_t(b[i + 2]));
    return rgb;
}

inline std::string testData(const std::string& name) { return std::string(LUMAGRID_TEST_DATA) + "/" + name; }

}  // namespace lgtest
