#include "engine/async/ShareChoice.h"

#include <algorithm>
#include <utility>

namespace engine {

bool ShareChoice::Share() const {
    if (times_[1].count < kOpening) return true;
    if (times_[0].count < kOpening) return false;
    return sharing_ != (trying_ > 0);
}

void ShareChoice::Took(bool shared, double seconds) {
    const bool turned = runs_ == 0 || shared != lastShared_;
    lastShared_ = shared;
    ++runs_;
    if (!turned) {
        Times& t = times_[shared ? 1 : 0];
        t.seconds[static_cast<std::size_t>(t.next)] = seconds;
        t.next = (t.next + 1) % kRemembered;
        t.count = std::min(t.count + 1, kRemembered);
    }
    if (times_[0].count < kOpening || times_[1].count < kOpening) return;
    const double alone = Estimate(false);
    const double together = Estimate(true);
    if (!decided_ || (sharing_ ? alone < kTurnBelow * together : together < kTurnBelow * alone)) {
        // Made or turned: tried again soon.
        sharing_ = decided_ ? !sharing_ : together <= alone;
        decided_ = true;
        tryEvery_ = kTryEvery;
        sinceTry_ = 0;
        trying_ = 0;
        return;
    }
    if (trying_ > 0) {
        if (--trying_ == 0) {
            // The try left the choice as it was: the next one comes later.
            tryEvery_ = std::min(2 * tryEvery_, kTryEveryMost);
            sinceTry_ = 0;
        }
    } else if (++sinceTry_ + kTryRuns >= tryEvery_) {
        trying_ = kTryRuns;
    }
}

double ShareChoice::Estimate(bool shared) const {
    const Times& t = times_[shared ? 1 : 0];
    if (t.count == 0) return -1.0;
    // The median: one run slowed by a thread put to sleep does not move it.
    // A handful of times: sorted by insertion (std::sort on part of a small array trips a
    // false array-bounds warning in GCC 12).
    std::array<double, kRemembered> sorted = t.seconds;
    for (std::size_t i = 1; i < static_cast<std::size_t>(t.count); ++i)
        for (std::size_t j = i; j > 0 && sorted[j] < sorted[j - 1]; --j) std::swap(sorted[j], sorted[j - 1]);
    const int middle = t.count / 2;
    return t.count % 2 == 1 ? sorted[static_cast<std::size_t>(middle)]
                            : 0.5 * (sorted[static_cast<std::size_t>(middle) - 1] + sorted[static_cast<std::size_t>(middle)]);
}

}  // namespace engine
