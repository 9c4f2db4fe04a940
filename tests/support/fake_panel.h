// A panel output in memory: an OutputService that records the pages it is sent, its
// keep-alives and closes, and can refuse to open, fail a send, or hold a send until let go.
// Its calls come from the live output's sender thread; the test reads under the lock.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "core/lumagrid.h"

namespace lgtest {

class FakePanel {
public:
    // What the device does.
    int width = 0, height = 0;     // the panel; 0: the display's size
    std::string openFailure;       // non-empty: open fails with this reason
    int failAtSend = 0;            // the send (counted from 1) that fails, with "gone"
    int32_t keepalivems = 1000;
    bool holdSends = false;        // a send waits until release()

    // The service, with this object as its user and its handle.
    lg::OutputService service(const char* label = "fake") {
        lg::OutputService s;
        s.label = label;
        s.keepalivems = keepalivems;
        s.user = this;
        s.open = [](void* user, const lg::OutputSettings&, int32_t xres, int32_t yres, void** handle,
                    lg::PanelSize* panel, char* why) {
            auto* self = static_cast<FakePanel*>(user);
            std::lock_guard<std::mutex> hold(self->lock_);
            ++self->opens_;
            if (!self->openFailure.empty()) {
                lg::sayWhy(why, "%s", self->openFailure.c_str());
                return false;
            }
            *panel = {self->width ? self->width : xres, self->height ? self->height : yres};
            self->bytes_ = size_t(panel->width) * size_t(panel->height) * 3;
            *handle = self;
            return true;
        };
        s.send = [](void* handle, const uint8_t* rgb, char* why) {
            auto* self = static_cast<FakePanel*>(handle);
            std::unique_lock<std::mutex> hold(self->lock_);
            ++self->sending_;
            self->changed_.notify_all();
            self->changed_.wait(hold, [self] { return !self->holdSends; });
            self->pages_.emplace_back(rgb, rgb + self->bytes_);
            self->changed_.notify_all();
            if (int(self->pages_.size()) == self->failAtSend) {
                lg::sayWhy(why, "gone");
                return false;
            }
            return true;
        };
        s.keepAlive = [](void* handle, char*) {
            auto* self = static_cast<FakePanel*>(handle);
            std::lock_guard<std::mutex> hold(self->lock_);
            ++self->keepalives_;
            self->changed_.notify_all();
            return true;
        };
        s.close = [](void* handle) {
            auto* self = static_cast<FakePanel*>(handle);
            std::lock_guard<std::mutex> hold(self->lock_);
            ++self->closes_;
            self->changed_.notify_all();
        };
        return s;
    }

    void release() {
        std::lock_guard<std::mutex> hold(lock_);
        holdSends = false;
        changed_.notify_all();
    }
    // Waits (at most 5 s) until the condition on this panel holds; false when it did not.
    template <typename Pred>
    bool waitFor(Pred pred) {
        std::unique_lock<std::mutex> hold(lock_);
        return changed_.wait_for(hold, std::chrono::seconds(5), [&] { return pred(*this); });
    }
    std::vector<std::vector<uint8_t>> pages() {
        std::lock_guard<std::mutex> hold(lock_);
        return pages_;
    }
    // The fields below are read under waitFor's lock or through the accessors.
    size_t pageCount() const { return pages_.size(); }
    int sending() const { return sending_; }  // sends begun, held ones too
    int keepalives() const { return keepalives_; }
    int opens() const { return opens_; }
    int closes() const { return closes_; }
    int lockedCloses() {
        std::lock_guard<std::mutex> hold(lock_);
        return closes_;
    }
    size_t lockedPageCount() {
        std::lock_guard<std::mutex> hold(lock_);
        return pages_.size();
    }

private:
    std::mutex lock_;
    std::condition_variable changed_;
    std::vector<std::vector<uint8_t>> pages_;
    size_t bytes_ = 0;
    int keepalives_ = 0, opens_ = 0, closes_ = 0, sending_ = 0;
};

}  // namespace lgtest
