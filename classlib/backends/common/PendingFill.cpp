#include "classlib/backends/common/PendingFill.h"

#include <utility>

namespace classlib::backends {
namespace {

using platform::Rect;

// `from` without `cut`: up to four pieces (bands above and below, the
// parts left and right between them), disjoint.
void addDifference(const Rect& from, const Rect& cut, std::vector<Rect>& out) {
    const Rect common = from.intersected(cut);
    if (common.empty()) {
        out.push_back(from);
        return;
    }
    const Rect pieces[] = {
        {from.left, from.top, from.right, common.top},
        {from.left, common.bottom, from.right, from.bottom},
        {from.left, common.top, common.left, common.bottom},
        {common.right, common.top, from.right, common.bottom},
    };
    for (const Rect& piece : pieces) {
        if (!piece.empty()) out.push_back(piece);
    }
}

}  // namespace

void PendingFill::hold(std::vector<Rect> area, platform::Rgb colour) {
    area_.clear();
    for (const Rect& r : area) {
        if (!r.empty()) area_.push_back(r);
    }
    colour_ = colour;
}

bool PendingFill::covers(const Rect& rect) const {
    if (rect.empty()) return false;
    // The pieces are disjoint, so they cover the rectangle when the parts
    // of it they hold add up to all of it.
    long long held = 0;
    for (const Rect& r : area_) {
        const Rect common = r.intersected(rect);
        held += static_cast<long long>(common.width()) * common.height();
    }
    return held == static_cast<long long>(rect.width()) * rect.height();
}

std::optional<Rect> PendingFill::pieceHolding(const Rect& rect) const {
    if (rect.empty()) return std::nullopt;
    for (const Rect& r : area_) {
        if (r.intersected(rect) == rect) return r;
    }
    return std::nullopt;
}

void PendingFill::drop(const Rect& rect) { static_cast<void>(takeWithin(rect)); }

std::vector<Rect> PendingFill::takeWithin(const Rect& rect) {
    std::vector<Rect> inside;
    std::vector<Rect> rest;
    for (const Rect& r : area_) {
        if (const Rect common = r.intersected(rect); !common.empty()) inside.push_back(common);
        addDifference(r, rect, rest);
    }
    area_ = std::move(rest);
    return inside;
}

std::vector<Rect> PendingFill::takeAll() { return std::exchange(area_, {}); }

}  // namespace classlib::backends
