/*
 * Searches the candidates in passes of falling strictness and returns the index of the first hit,
 * which ends the questions about coverage.
 */
#include "classlib/backends/common/FaceChoice.h"

namespace classlib::backends {

std::optional<std::size_t> chooseFace(const std::vector<FaceFacts>& candidates,
                                      const std::function<bool(std::size_t)>& covers) {
    if (candidates.empty()) return std::nullopt;
    if (candidates[0].installed && covers(0)) return 0;

    // The coverage answer of each installed candidate, asked at most once.
    std::vector<std::optional<bool>> known(candidates.size());
    known[0] = candidates[0].installed ? std::optional<bool>(false) : std::nullopt;
    auto coversText = [&](std::size_t i) {
        if (!known[i]) known[i] = covers(i);
        return *known[i];
    };
    for (bool proportional : {true, false}) {
        // Starts at 1 because candidate 0 has already been turned down.
        for (std::size_t i = 1; i < candidates.size(); ++i) {
            const FaceFacts& face = candidates[i];
            if (face.installed && face.proportional == proportional && coversText(i)) return i;
        }
    }
    // No installed face covers the text, so coverage is ignored and candidate 0 competes again: if
    // it is fixed-pitch and candidate 2 proportional, 2 wins.
    for (bool proportional : {true, false}) {
        for (std::size_t i = 0; i < candidates.size(); ++i) {
            if (candidates[i].installed && candidates[i].proportional == proportional) return i;
        }
    }
    return std::nullopt;
}

}  // namespace classlib::backends
