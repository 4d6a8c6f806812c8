#include "classlib/forms/Application.h"

#include "classlib/forms/Form.h"

namespace classlib {

TApplication::TApplication(platform::Backend& backend, std::string title, const platform::Image& icon)
    : TComponent(nullptr), backend_(backend), title_(std::move(title)), icon_(icon) {}

// The forms go first, with their components and timers, while the backend
// they use is still there.
TApplication::~TApplication() { DestroyComponents(); }

void TApplication::FormCreated(TCustomForm& form) {
    if (mainForm_ != nullptr) return;
    mainForm_ = &form;
    form.HandleNeeded();
}

void TApplication::Run() {
    if (mainForm_ == nullptr || terminated_) return;
    mainForm_->Show(backend_.startupShowState());
    backend_.runLoop();
}

void TApplication::Terminate() {
    terminated_ = true;
    backend_.quit();
}

void TApplication::ShowException(const Exception& error) {
    backend_.messageBox(title_, ErrorReportText(error.Message()), platform::MessageIcon::Error);
}

void TApplication::HandleException(const Exception& error) {
    if (dynamic_cast<const EAbort*>(&error) != nullptr) return;
    ShowException(error);
}

std::string ApplicationTitleFromPath(std::string_view path) {
    // Windows paths use either separator; POSIX file names can hold a "\"
    // but no program of ours is named so.
    const auto slash = path.find_last_of("/\\");
    std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    name = name.substr(0, name.find('.'));
    std::string title(name);
    for (std::size_t i = 1; i < title.size(); ++i) {
        if (title[i] >= 'A' && title[i] <= 'Z') title[i] = static_cast<char>(title[i] - 'A' + 'a');
    }
    return title;
}

std::string ErrorReportText(std::string_view message) {
    std::string text(message);
    if (text.empty()) return text;
    const auto last = static_cast<unsigned char>(text.back());
    // A multi-byte character always ends in a byte of 0x80 or more.
    if (last > 0x2E) text.push_back('.');
    return text;
}

}  // namespace classlib
