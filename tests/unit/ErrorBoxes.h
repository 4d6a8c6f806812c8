#pragma once
// The error boxes an application shows on the headless backend, read while
// each is open as its user sees it: the window's title, the text and the
// icon. Then the user's doing meanwhile (whileOpen) runs, and the user
// closes the box with Enter.

#include <functional>
#include <string>
#include <vector>

#include "classlib/backends/headless/HeadlessBackend.h"
#include "classlib/forms/Application.h"
#include "classlib/forms/MessageForm.h"

namespace shingo::test {

struct ShownBox {
    std::string caption;
    std::string text;
    classlib::platform::MessageIcon icon;
};

class ErrorBoxes {
public:
    ErrorBoxes(classlib::headless::HeadlessBackend& backend, classlib::TApplication& app) {
        backend.whileModalLoop = [this, &backend, &app] {
            if (const auto* box = dynamic_cast<const classlib::TMessageForm*>(app.ModalForm()))
                shown.push_back({backend.window().caption(), box->Text(), box->Icon()});
            if (whileOpen) whileOpen();
            backend.press(classlib::platform::Key::Enter);
        };
    }

    std::vector<ShownBox> shown;
    std::function<void()> whileOpen;
};

}  // namespace shingo::test
