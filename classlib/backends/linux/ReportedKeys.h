#pragma once
// The keys whose press a window reported to the library and whose release
// it has not: only those releases go to the library. The Enter that
// dismissed a message box is released after the box is gone, and the
// window below must not see half a key stroke.

#include <algorithm>
#include <vector>

namespace classlib::linuxdesktop {

class ReportedKeys {
public:
    void pressed(unsigned keycode) {
        if (std::find(keys_.begin(), keys_.end(), keycode) == keys_.end()) keys_.push_back(keycode);
    }
    // Whether the release of `keycode` is to be reported; it is forgotten.
    bool released(unsigned keycode) {
        const auto key = std::find(keys_.begin(), keys_.end(), keycode);
        if (key == keys_.end()) return false;
        keys_.erase(key);
        return true;
    }
    // The keyboard went elsewhere: what is held now is released there.
    void clear() { keys_.clear(); }

private:
    std::vector<unsigned> keys_;
};

}  // namespace classlib::linuxdesktop
