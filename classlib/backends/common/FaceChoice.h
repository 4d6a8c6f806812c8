#pragma once
// Which installed face draws a text, given what the system says about each
// candidate. The window system answers the questions (is the face there,
// is it proportional, has it a glyph for every character); the order of
// preference is decided here, once for every backend that needs it.
//
// The library asks for "ＭＳ Ｐゴシック" (MS PGothic), which only Japanese
// editions of Windows have. Elsewhere the system quietly substitutes a face
// of its own choosing, often a fixed-pitch one (Wine gives IPAGothic) or
// one without kana, so the backend picks a proportional Japanese Gothic
// that has every character of the text itself.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace classlib::backends {

struct FaceFacts {
    std::string name;
    bool installed = false;     // the system has the face under this name
    bool proportional = false;  // its characters have widths of their own
};

// Chooses among `candidates`, given in order of preference with the face
// the library asked for first. `covers(i)` tells whether candidate i has a
// glyph for every character of the text; it is asked only of installed
// faces, and as little as possible, since each question costs the system
// some work. The choice:
//   1. the face asked for, if it is installed and covers the text, whatever
//      its pitch (where the real face exists, it is the one to use);
//   2. else the first installed proportional candidate that covers it;
//   3. else the first installed fixed-pitch candidate that covers it (a
//      fixed-pitch Gothic still shows the text);
//   4. else the first installed candidate, proportional ones first (the
//      system may link in glyphs from other fonts);
//   5. else nothing: the caller keeps the system's own substitute.
[[nodiscard]] std::optional<std::size_t> chooseFace(const std::vector<FaceFacts>& candidates,
                                                    const std::function<bool(std::size_t)>& covers);

}  // namespace classlib::backends
