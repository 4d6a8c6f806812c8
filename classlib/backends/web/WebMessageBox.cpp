/*
 * Opens a dialog in the page, then steps the loop until the page reports the dialog with that id
 * as closed.
 */
#include "classlib/backends/web/WebMessageBox.h"

#include <emscripten.h>

#include <string>

EM_JS(int, shingo_web_open_message_box, (const char* caption, const char* text, int isError), {
    return Module.shingoRuntime.openMessageBox(UTF8ToString(caption), UTF8ToString(text), isError !== 0);
});
EM_JS(int, shingo_web_message_box_closed, (int id), {
    return Module.shingoRuntime.messageBoxClosed(id) ? 1 : 0;
});

namespace classlib::web {

void runMessageBox(WebLoop& loop, std::string_view caption, std::string_view text, platform::MessageIcon icon) {
    // The string copies supply the NUL that UTF8ToString reads up to, and they live until this
    // call returns.
    const int id = shingo_web_open_message_box(std::string(caption).c_str(), std::string(text).c_str(),
                                               icon == platform::MessageIcon::Error ? 1 : 0);
    loop.runModal([id] { return shingo_web_message_box_closed(id) != 0; });
}

}  // namespace classlib::web
