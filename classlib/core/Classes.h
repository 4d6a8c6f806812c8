#pragma once
// The root classes: TObject, the base of everything that can send an event,
// and TComponent, which adds a name and ownership. An owner destroys the
// components it owns when it is destroyed itself; nothing else frees them.

#include <functional>
#include <string>
#include <vector>

namespace classlib {

namespace platform {
class Backend;
}
class TApplicationServices;

class TObject {
public:
    TObject() = default;
    TObject(const TObject&) = delete;
    TObject& operator=(const TObject&) = delete;
    virtual ~TObject() = default;
};

// An event handler: called with the object that sent the event.
using TNotifyEvent = std::function<void(TObject* Sender)>;

class TComponent : public TObject {
public:
    // Joins `owner`'s list of owned components. Should a derived constructor
    // throw, the base destructor leaves that list again, so an owner never
    // holds a half-built component.
    explicit TComponent(TComponent* owner);
    ~TComponent() override;

    [[nodiscard]] TComponent* Owner() const { return owner_; }
    [[nodiscard]] const std::string& Name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }

    [[nodiscard]] const std::vector<TComponent*>& Components() const { return components_; }

    // The application at the root of the ownership chain, or null.
    [[nodiscard]] TApplicationServices* FindApplication();
    // The backend of that application; throws when the component has none.
    [[nodiscard]] platform::Backend& Backend();

protected:
    // Destroys the owned components, newest first. Classes whose components
    // refer back to them call this from their own destructor, while they are
    // still whole.
    void DestroyComponents();

private:
    void Insert(TComponent* component) { components_.push_back(component); }
    void Remove(TComponent* component);

    TComponent* owner_;
    std::string name_;
    std::vector<TComponent*> components_;
};

}  // namespace classlib
