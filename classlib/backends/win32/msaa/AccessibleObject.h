#pragma once
// One node of the library's accessible tree as an MSAA object: IAccessible
// for what a client asks of it, IEnumVARIANT over its children for
// AccessibleChildren.
//
// Every node is an object of its own (a client that holds a lamp's object
// keeps asking that lamp); the window's object also answers for its
// controls by child id (1 for the first control), which is how WinEvents
// name them. Once disconnect() has run, the node is forgotten and every
// call answers CO_E_OBJNOTCONNECTED.

#include <windows.h>

#include <oleacc.h>

#include "classlib/platform/Accessibility.h"

namespace classlib::win32 {

class MsaaPublisher;

// COM objects are destroyed by their own Release, never through a pointer to
// an interface, whose destructors COM declares non-virtual.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
class AccessibleObject final : public IAccessible, public IEnumVARIANT {
public:
    // Starts with one reference, the publisher's.
    AccessibleObject(MsaaPublisher& publisher, platform::AccessibleNode& node);
    AccessibleObject(const AccessibleObject&) = delete;
    AccessibleObject& operator=(const AccessibleObject&) = delete;

    // Cuts the object off from its node and from every client that holds
    // it (CoDisconnectObject); the publisher's reference stays for the
    // caller to release.
    void disconnect();
    [[nodiscard]] IDispatch* dispatch() { return static_cast<IAccessible*>(this); }

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    // IDispatch: clients of MSAA call the IAccessible methods directly.
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override;
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo** info) override;
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override;
    HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*,
                                     UINT*) override;

    // IAccessible
    HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** parent) override;
    HRESULT STDMETHODCALLTYPE get_accChildCount(LONG* count) override;
    HRESULT STDMETHODCALLTYPE get_accChild(VARIANT child, IDispatch** out) override;
    HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* out) override;
    HRESULT STDMETHODCALLTYPE get_accValue(VARIANT child, BSTR* out) override;
    HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT child, BSTR* out) override;
    HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* out) override;
    HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* out) override;
    HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT child, BSTR* out) override;
    HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* file, VARIANT child, LONG* topic) override;
    HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT child, BSTR* out) override;
    HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* out) override;
    HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* out) override;
    HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT child, BSTR* out) override;
    HRESULT STDMETHODCALLTYPE accSelect(LONG flags, VARIANT child) override;
    HRESULT STDMETHODCALLTYPE accLocation(LONG* left, LONG* top, LONG* width, LONG* height,
                                          VARIANT child) override;
    HRESULT STDMETHODCALLTYPE accNavigate(LONG direction, VARIANT start, VARIANT* out) override;
    HRESULT STDMETHODCALLTYPE accHitTest(LONG x, LONG y, VARIANT* out) override;
    HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT child) override;
    HRESULT STDMETHODCALLTYPE put_accName(VARIANT child, BSTR name) override;
    HRESULT STDMETHODCALLTYPE put_accValue(VARIANT child, BSTR value) override;

    // IEnumVARIANT: the children as objects (VT_DISPATCH), in the tree's
    // order.
    HRESULT STDMETHODCALLTYPE Next(ULONG count, VARIANT* out, ULONG* fetched) override;
    HRESULT STDMETHODCALLTYPE Skip(ULONG count) override;
    HRESULT STDMETHODCALLTYPE Reset() override;
    HRESULT STDMETHODCALLTYPE Clone(IEnumVARIANT** out) override;

private:
    ~AccessibleObject();
    // The node that `child` names: this object's own for CHILDID_SELF, a
    // control's for its child id when this is a window; null otherwise.
    [[nodiscard]] platform::AccessibleNode* Resolve(const VARIANT& child) const;
    // Sets `out` to `node` as a client sees it from this object: CHILDID_SELF
    // for itself, else the node's own object.
    void Describe(platform::AccessibleNode* node, VARIANT* out);

    LONG refs_ = 1;  // apartment-threaded: only ever touched on the GUI thread
    MsaaPublisher* publisher_;
    platform::AccessibleNode* node_;
    ULONG cursor_ = 0;
};
#pragma GCC diagnostic pop

}  // namespace classlib::win32
