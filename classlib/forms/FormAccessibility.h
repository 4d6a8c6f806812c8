#pragma once
// The accessible model that a form keeps while its backend publishes one.
// The form only says what may have changed and when a handler has ended;
// the model, which lives in the accessibility layer above the forms, reads
// the controls and tells the platform's publisher. The application holds
// the factory that the accessibility layer installs, so this layer never
// names the model's class.

#include <functional>
#include <memory>
#include <string>

namespace classlib {

namespace platform {
class AccessibilityPublisher;
class NativeWindow;
}  // namespace platform

class TControl;
class TCustomForm;

class TFormAccessibility {
public:
    virtual ~TFormAccessibility() = default;
    // Something a screen reader reads of `control` (or of the form) may
    // have changed; it is compared when the model next publishes.
    virtual void Changed(TControl& control) = 0;
    // The control leaves the form.
    virtual void Removed(TControl& control) = 0;
    // Tells the publisher what changed since the last time.
    virtual void Publish() = 0;
    // A status message for assistive technology, said without moving the
    // focus (TCustomForm::AnnounceStatus).
    virtual void Announce(std::string message) = 0;
    virtual void AnnounceWhenSettled(std::string message) = 0;
};

// Makes the model of a form whose native window has just been created and
// hands it to `publisher`, which shows it on `window`.
using TFormAccessibilityFactory = std::function<std::unique_ptr<TFormAccessibility>(
    TCustomForm& form, platform::AccessibilityPublisher& publisher, platform::NativeWindow& window)>;

}  // namespace classlib
