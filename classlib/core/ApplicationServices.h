#pragma once
// What components need of the application that owns them, declared here,
// beneath every component, so that no component depends on the application
// class above it: the platform, and windows, timers and posted work whose
// every event, tick and task passes the application's one guarded dispatch (an error from a
// handler is reported there and the program goes on). TApplication
// implements it; a component finds it at the root of its ownership chain.
// Forms, too, reach the application only through this: the form classes
// are named here but never used.

#include <cstdint>
#include <functional>
#include <memory>

namespace classlib {

namespace platform {
class Backend;
class NativeWindow;
class SystemTimer;
class WindowEvents;
struct Image;
}  // namespace platform

class TCustomForm;
class TFormAccessibility;

class TApplicationServices {
public:
    [[nodiscard]] virtual platform::Backend& PlatformBackend() const = 0;
    // The program's icon, shown on each of its windows.
    [[nodiscard]] virtual const platform::Image& Icon() const = 0;
    // A native window whose events reach `events` through the dispatch.
    [[nodiscard]] virtual std::unique_ptr<platform::NativeWindow> CreateNativeWindow(
        platform::WindowEvents& events) = 0;
    // A system timer whose ticks run `tick` through the dispatch; null when
    // the system refuses a timer.
    [[nodiscard]] virtual std::unique_ptr<platform::SystemTimer> StartSystemTimer(
        std::uint32_t intervalMs, std::function<void()> tick) = 0;
    // Runs `task` from the event loop soon, through the dispatch, as the
    // backend's input comes (Backend::post); never once the application
    // is gone.
    virtual void PostToEventLoop(std::function<void()> task) = 0;

    // Runs `action` through the one guarded dispatch, for a caller that must
    // have its answer before any error report opens: a screen reader that
    // asked for an action waits for the reply, and the report's message box
    // has a loop of its own. So an Exception from `action` is reported from
    // the event loop afterwards; what `action` did stays done and is
    // published when it returns, as for the user's own input.
    virtual void DispatchForAssistiveTechnology(const std::function<void()>& action) = 0;

    // A form that the application owns joins its list when it is made (so
    // that what a handler changes on it is published) and leaves it while
    // it is destroyed.
    virtual void FormJoined(TCustomForm& form) = 0;
    virtual void FormLeaving(TCustomForm& form) = 0;
    // `form` is closing: true when that ends the application (it is the
    // main form); any other form is only hidden.
    virtual bool CloseEndsApplication(TCustomForm& form) = 0;
    // The accessible model for `form`, whose native window has just been
    // made; null while the backend publishes to no assistive technology.
    [[nodiscard]] virtual std::unique_ptr<TFormAccessibility> FormAccessibilityFor(
        TCustomForm& form, platform::NativeWindow& window) = 0;

    // The form shown modally now (the innermost, if one opened another),
    // or null. While there is one, every other form takes no input.
    [[nodiscard]] virtual TCustomForm* ModalForm() const = 0;
    virtual void SetModalForm(TCustomForm* form) = 0;
    // The application's main form, which a modal form with no other form
    // below it stands over; null before there is one.
    [[nodiscard]] virtual TCustomForm* MainFormOfApplication() const = 0;

protected:
    TApplicationServices() = default;
    TApplicationServices(const TApplicationServices&) = delete;
    TApplicationServices& operator=(const TApplicationServices&) = delete;
    ~TApplicationServices() = default;
};

}  // namespace classlib
