#include "classlib/forms/Application.h"

#include <exception>
#include <utility>

#include "classlib/forms/Form.h"
#include "classlib/forms/MessageForm.h"
#include "classlib/platform/Accessibility.h"

namespace classlib {
namespace {

// A native window whose events all pass the application's dispatch on their
// way to the form.
class GuardedWindow final : public platform::NativeWindow, private platform::WindowEvents {
public:
    GuardedWindow(TApplication& app, platform::WindowEvents& target)
        : app_(app), target_(target), window_(app.PlatformBackend().createWindow(*this, app.Title())) {}

    void setCaption(std::string_view utf8) override { window_->setCaption(utf8); }
    void setClientSize(platform::Size size) override { window_->setClientSize(size); }
    void setIcon(const platform::Image& icon) override { window_->setIcon(icon); }
    void show(platform::ShowState state) override { window_->show(state); }
    void hide() override { window_->hide(); }
    void invalidate(const platform::Rect& rect) override { window_->invalidate(rect); }
    [[nodiscard]] platform::Size clientSize() const override { return window_->clientSize(); }
    [[nodiscard]] platform::Point screenOrigin() const override { return window_->screenOrigin(); }
    [[nodiscard]] int pixelsPerDesktopUnit() const override { return window_->pixelsPerDesktopUnit(); }
    void makeModalOver(platform::NativeWindow* owner) override {
        // The backend knows its own windows, not this wrapper.
        auto* guarded = dynamic_cast<GuardedWindow*>(owner);
        window_->makeModalOver(guarded != nullptr ? guarded->window_.get() : owner);
    }

private:
    void paint(platform::Canvas& canvas, const platform::Rect& dirty) override {
        app_.Dispatch([&] { target_.paint(canvas, dirty); });
    }
    void mouseDown(platform::Point where, platform::MouseButton button) override {
        app_.Dispatch([&] { target_.mouseDown(where, button); });
    }
    void mouseMove(platform::Point where) override {
        app_.Dispatch([&] { target_.mouseMove(where); });
    }
    void mouseUp(platform::Point where, platform::MouseButton button) override {
        app_.Dispatch([&] { target_.mouseUp(where, button); });
    }
    void captureLost() override {
        app_.Dispatch([&] { target_.captureLost(); });
    }
    void keyDown(const platform::KeyEvent& key) override {
        app_.Dispatch([&] { target_.keyDown(key); });
    }
    void keyUp(const platform::KeyEvent& key) override {
        app_.Dispatch([&] { target_.keyUp(key); });
    }
    void activeChanged(bool active) override {
        app_.Dispatch([&] { target_.activeChanged(active); });
    }
    void closeRequested() override {
        app_.Dispatch([&] { target_.closeRequested(); });
    }
    void resized(platform::Size client) override {
        app_.Dispatch([&] { target_.resized(client); });
    }
    void screenDpiChanged(int dpi) override {
        app_.Dispatch([&] { target_.screenDpiChanged(dpi); });
    }

    TApplication& app_;
    platform::WindowEvents& target_;
    // Last, so that it goes first: the window calls back into this object.
    std::unique_ptr<platform::NativeWindow> window_;
};

}  // namespace

TApplication::TApplication(platform::Backend& backend, std::string title, const platform::Image& icon)
    // The title comes from a file name, which may be any bytes; it ends up
    // in window titles and properties, which must be UTF-8.
    : TComponent(nullptr), backend_(backend), title_(ValidUtf8(title)), icon_(icon) {}

// The forms go first, with their components and timers, while the backend
// they use is still there.
TApplication::~TApplication() { DestroyComponents(); }

void TApplication::FormCreated(TCustomForm& form) {
    if (mainForm_ != nullptr) return;
    mainForm_ = &form;
    form.HandleNeeded();
}

std::unique_ptr<platform::NativeWindow> TApplication::CreateNativeWindow(platform::WindowEvents& events) {
    return std::make_unique<GuardedWindow>(*this, events);
}

std::unique_ptr<platform::SystemTimer> TApplication::StartSystemTimer(std::uint32_t intervalMs,
                                                                      std::function<void()> tick) {
    return backend_.startTimer(intervalMs, [this, tick = std::move(tick)] { Dispatch(tick); });
}

void TApplication::Run() {
    if (mainForm_ == nullptr || terminated_) return;
    // The message form's font, opened while the process surely can.
    (void)backend_.fontMetrics(TMessageForm::FontAt(backend_.screenDpi()));
    mainForm_->Show(backend_.startupShowState());
    backend_.runLoop();
}

void TApplication::Terminate() {
    terminated_ = true;
    backend_.quit();
}

void TApplication::FormJoined(TCustomForm& form) { forms_.push_back(&form); }

void TApplication::FormLeaving(TCustomForm& form) {
    std::erase(forms_, &form);
    if (modalForm_ == &form) modalForm_ = nullptr;
}

bool TApplication::CloseEndsApplication(TCustomForm& form) {
    if (&form != mainForm_) return false;
    Terminate();
    return true;
}

std::unique_ptr<TFormAccessibility> TApplication::FormAccessibilityFor(TCustomForm& form,
                                                                       platform::NativeWindow& window) {
    platform::AccessibilityPublisher* publisher = backend_.accessibility();
    if (publisher == nullptr || !formAccessibility_) return nullptr;
    return formAccessibility_(form, *publisher, window);
}

void TApplication::DispatchForAssistiveTechnology(const std::function<void()>& action) {
    std::exception_ptr failure;
    Dispatch([&] {
        try {
            action();
        } catch (const Exception&) {
            failure = std::current_exception();
        }
    });
    // Thrown again from the loop, where the dispatch reports it.
    if (failure) PostToEventLoop([failure] { std::rethrow_exception(failure); });
}

void TApplication::PostToEventLoop(std::function<void()> task) {
    backend_.post([this, alive = std::weak_ptr<int>(alive_), task = std::move(task)] {
        if (!alive.expired()) Dispatch(task);
    });
}

void TApplication::PublishAccessibleChanges() {
    // By index: what a listener does on hearing of a change may close a
    // form and so shorten the list.
    for (std::size_t i = 0; i < forms_.size(); ++i) forms_[i]->PublishAccessibleChanges();
}

void TApplication::ShowException(const Exception& error) {
    const std::string text = ErrorReportText(error.Message());
    if (backend_.messageBox(title_, text, platform::MessageIcon::Error)) return;
    try {
        TMessageForm box(this, title_, text, platform::MessageIcon::Error);
        box.Execute();
    } catch (const Exception&) {
        // The system refused the box its window as well: there is nowhere
        // left to report to, and the program goes on as after any report.
    }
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
