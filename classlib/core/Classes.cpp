/*
 * Keeps the ownership tree whole: construction links a component into its owner, destruction
 * deletes its children and unlinks it, and lookups climb the owner links to the application.
 */
#include "classlib/core/Classes.h"

#include <algorithm>
#include <stdexcept>

#include "classlib/core/ApplicationServices.h"

namespace classlib {

TComponent::TComponent(TComponent* owner) : owner_(owner) {
    if (owner_ != nullptr) owner_->Insert(this);
}

TComponent::~TComponent() {
    DestroyComponents();
    if (owner_ != nullptr) owner_->Remove(this);
}

void TComponent::DestroyComponents() {
    // Each destructor removes its component from the list.
    while (!components_.empty()) delete components_.back();
}

void TComponent::Remove(TComponent* component) {
    auto it = std::find(components_.begin(), components_.end(), component);
    // Erasing keeps the rest in creation order, which newest-first destruction relies on.
    if (it != components_.end()) components_.erase(it);
}

TApplicationServices* TComponent::FindApplication() {
    // A cross-cast, since TComponent and TApplicationServices are unrelated; starting at this lets
    // the application find itself.
    for (TComponent* c = this; c != nullptr; c = c->Owner())
        if (auto* app = dynamic_cast<TApplicationServices*>(c)) return app;
    return nullptr;
}

platform::Backend& TComponent::Backend() {
    TApplicationServices* app = FindApplication();
    if (app == nullptr) throw std::logic_error("component '" + name_ + "' has no application");
    return app->PlatformBackend();
}

}  // namespace classlib
