/*
 * Answers a screen reader's MSAA calls for one node of the library's accessible tree, turning
 * UTF-8 text, roles, states and rectangles into BSTRs, VARIANTs and screen coordinates. Calls that
 * take a child id go through Resolve to find the node meant, then through the small converters at
 * the top. Other nodes are handed out as COM objects that the publisher supplies, with a reference
 * added for the caller; requests that change something run inside the publisher's Guarded. The
 * object also enumerates its own children, and Clone hands out a fixed snapshot. Once disconnect
 * has run, the object may live on while clients hold it, but it has no node to describe.
 */
#include "classlib/backends/win32/msaa/AccessibleObject.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cwchar>
#include <cwctype>
#include <limits>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "classlib/backends/win32/WideText.h"
#include "classlib/backends/win32/msaa/MsaaPublisher.h"

namespace classlib::win32 {
namespace {

using platform::AccessibleNode;
using platform::AccessibleRole;

// The interface ids from the compiler (__uuidof), never the IID_ symbols:
// linked with oleacc before uuid, IID_IAccessible can bind to an import
// thunk, and every QueryInterface for it would fail.
const IID& kIUnknown = __uuidof(IUnknown);
const IID& kIDispatch = __uuidof(IDispatch);
const IID& kIAccessible = __uuidof(IAccessible);
const IID& kIEnumVARIANT = __uuidof(IEnumVARIANT);

// The words of "Press", as Windows' own buttons name their default action.
constexpr wchar_t kPress[] = L"Press";

// An empty string is reported as "nothing to tell": a null BSTR and S_FALSE, not an empty BSTR. On
// S_OK the client owns the BSTR and frees it.
HRESULT Text(const std::string& utf8, BSTR* out) {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    if (utf8.empty()) return S_FALSE;
    const std::wstring wide = toWide(utf8);
    *out = SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
    return *out != nullptr ? S_OK : E_OUTOFMEMORY;
}

// Unlike Text, an empty string comes out as an allocated BSTR of length 0 with S_OK, so an empty
// text value still counts as a value. `out` is not checked here; the callers have done so.
HRESULT Wide(const std::wstring& wide, BSTR* out) {
    *out = SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
    return *out != nullptr ? S_OK : E_OUTOFMEMORY;
}

// Writes over the VARIANT without clearing it, so the caller must have run VariantInit on it
// first.
void Integer(VARIANT* out, LONG value) {
    out->vt = VT_I4;
    out->lVal = value;
}

// A window is reported as its client area, not as ROLE_SYSTEM_WINDOW: the frame around it is a
// separate object of the system's, which get_accParent leads to.
LONG RoleOf(AccessibleRole role) {
    switch (role) {
        case AccessibleRole::Window: return ROLE_SYSTEM_CLIENT;
        case AccessibleRole::Alert: return ROLE_SYSTEM_ALERT;
        case AccessibleRole::PushButton: return ROLE_SYSTEM_PUSHBUTTON;
        case AccessibleRole::ScrollBar: return ROLE_SYSTEM_SCROLLBAR;
        case AccessibleRole::Label: return ROLE_SYSTEM_STATICTEXT;
        case AccessibleRole::Image: return ROLE_SYSTEM_GRAPHIC;
        // NVDA speaks EVENT_SYSTEM_ALERT only from an object of this role.
        case AccessibleRole::Status: return ROLE_SYSTEM_ALERT;
    }
    // Reached only by a value outside the enumeration. The switch has no default, so a compiler
    // that checks switches can point out a role added later.
    return ROLE_SYSTEM_CLIENT;
}

// Builds the bit set for one node. Besides get_accState, get_accFocus relies on it to decide
// whether the window itself counts as focused, so a change to the focus bits here changes both
// answers.
LONG StateOf(const AccessibleNode& node) {
    const platform::AccessibleStates s = node.states();
    LONG state = 0;
    if (s.focusable) state |= STATE_SYSTEM_FOCUSABLE;
    if (s.focused) state |= STATE_SYSTEM_FOCUSED;
    if (s.pressed) state |= STATE_SYSTEM_PRESSED;
    if (!s.enabled) state |= STATE_SYSTEM_UNAVAILABLE;
    // The two bits exclude each other: a hidden node is INVISIBLE whatever `showing` says, and
    // OFFSCREEN is left for one that is visible but not showing.
    if (!s.visible) {
        state |= STATE_SYSTEM_INVISIBLE;
    } else if (!s.showing) {
        state |= STATE_SYSTEM_OFFSCREEN;
    }
    const AccessibleRole role = node.role();
    if (role == AccessibleRole::Label || role == AccessibleRole::Image) state |= STATE_SYSTEM_READONLY;
    if (role == AccessibleRole::Window || role == AccessibleRole::Alert) {
        // The client area takes the focus as the window does; it has it
        // while the window is active and no control shows it.
        state |= STATE_SYSTEM_FOCUSABLE;
        if (s.active) {
            const auto children = node.children();
            // none_of is true for an empty list, so an active window without controls reports the
            // focus itself.
            if (std::none_of(children.begin(), children.end(),
                             [](const AccessibleNode* c) { return c->states().focused; }))
                state |= STATE_SYSTEM_FOCUSED;
        }
    }
    return state;
}

// The scroll bar's value as a client writes it: a whole number, written in
// decimal, optionally with spaces around it, within the bar's range.
std::optional<double> ParseValue(const wchar_t* text, const platform::AccessibleRange& range) {
    if (text == nullptr) return std::nullopt;
    while (std::iswspace(*text)) ++text;
    if (*text == L'\0') return std::nullopt;
    // wcstoll sets errno on overflow but does not reset it on success, so an old error would
    // otherwise make a good number look bad.
    errno = 0;
    wchar_t* end = nullptr;
    const long long value = std::wcstoll(text, &end, 10);
    // `end == text` means no digits were read, as with "abc". Overflow shows only in errno, since
    // wcstoll then returns the nearest limit as if it were a number.
    if (errno != 0 || end == text) return std::nullopt;
    while (std::iswspace(*end)) ++end;
    // Anything left after the number refuses the whole text: " 42 " gives 42, while "42px" and
    // "4.5" give nothing, as parsing stops at the "p" and the ".".
    if (*end != L'\0') return std::nullopt;
    const auto number = static_cast<double>(value);
    // Both ends of the range are allowed. With a range of 0 to 100, "100" passes and "101" is
    // refused, not cut down to 100.
    if (number < range.minimum || number > range.maximum) return std::nullopt;
    return number;
}

// Whether `candidate` lies wholly on `direction`'s side of `from`.
bool Beyond(const platform::Rect& from, const platform::Rect& candidate, LONG direction) {
    // Touching edges count as beyond, overlapping ones do not: with from.left at 100, a candidate
    // whose right edge is 100 lies to the left, and one whose right edge is 101 does not. The
    // other axis is not looked at.
    switch (direction) {
        case NAVDIR_LEFT: return candidate.right <= from.left;
        case NAVDIR_RIGHT: return candidate.left >= from.right;
        case NAVDIR_UP: return candidate.bottom <= from.top;
        case NAVDIR_DOWN: return candidate.top >= from.bottom;
        default: return false;
    }
}

// Compares centres, and leaves out the square root because only the order matters: centres (10,10)
// and (40,50) give 900 + 1600 = 2500. The products are long long because a difference of 50000
// squared is already too large for a 32-bit int.
long long DistanceSquared(const platform::Rect& a, const platform::Rect& b) {
    const long long dx = (a.left + a.right) / 2 - (b.left + b.right) / 2;
    const long long dy = (a.top + a.bottom) / 2 - (b.top + b.bottom) / 2;
    return dx * dx + dy * dy;
}

// A snapshot of a window's children for a cloned enumeration. (Destroyed by
// its own Release, as every COM object is.)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
class ChildEnumerator final : public IEnumVARIANT {
public:
    // Takes over one reference for each pointer in `children`; the caller must have added them,
    // and the destructor gives them back.
    ChildEnumerator(std::vector<IDispatch*> children, ULONG cursor)
        : children_(std::move(children)), cursor_(cursor) {}
    ChildEnumerator(const ChildEnumerator&) = delete;
    ChildEnumerator& operator=(const ChildEnumerator&) = delete;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (out == nullptr) return E_POINTER;
        if (IsEqualIID(iid, kIUnknown) || IsEqualIID(iid, kIEnumVARIANT)) {
            *out = static_cast<IEnumVARIANT*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&refs_)); }
    ULONG STDMETHODCALLTYPE Release() override {
        const LONG left = InterlockedDecrement(&refs_);
        if (left == 0) delete this;
        return static_cast<ULONG>(left);
    }
    // Hands out up to `count` children from the cursor on and moves it past them. With 3 children
    // and the cursor at 2, a request for 2 yields one item, `fetched` = 1 and S_FALSE.
    HRESULT STDMETHODCALLTYPE Next(ULONG count, VARIANT* out, ULONG* fetched) override {
        if (out == nullptr) return E_POINTER;
        ULONG n = 0;
        for (; n < count && cursor_ < children_.size(); ++n, ++cursor_) {
            VariantInit(&out[n]);
            out[n].vt = VT_DISPATCH;
            out[n].pdispVal = children_[cursor_];
            // The client releases what it receives, so each item needs a reference besides the one
            // the snapshot keeps.
            children_[cursor_]->AddRef();
        }
        if (fetched != nullptr) *fetched = n;
        return n == count ? S_OK : S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE Skip(ULONG count) override {
        const ULONG left = static_cast<ULONG>(children_.size()) - cursor_;
        cursor_ += std::min(count, left);
        return count <= left ? S_OK : S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE Reset() override {
        cursor_ = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Clone(IEnumVARIANT** out) override {
        if (out == nullptr) return E_POINTER;
        // The references are added before the copy exists because its destructor will release
        // them. If the allocation fails no destructor runs, so they are taken back by hand below.
        for (IDispatch* child : children_) child->AddRef();
        *out = new (std::nothrow) ChildEnumerator(children_, cursor_);
        if (*out == nullptr) {
            for (IDispatch* child : children_) child->Release();
            return E_OUTOFMEMORY;
        }
        return S_OK;
    }

private:
    // Private, so that an enumerator can neither live on the stack nor be deleted from outside;
    // Release is the way it ends.
    ~ChildEnumerator() {
        for (IDispatch* child : children_) child->Release();
    }
    // Starts at 1 for whoever creates it: both Clone methods pass that reference to the client
    // without another AddRef.
    LONG refs_ = 1;
    std::vector<IDispatch*> children_;
    // Index of the next child to hand out; equal to the number of children at the end.
    ULONG cursor_;
};
#pragma GCC diagnostic pop

}  // namespace

// Keeps plain pointers and owns neither target, so disconnect must be called before the node or
// the publisher goes away.
AccessibleObject::AccessibleObject(MsaaPublisher& publisher, AccessibleNode& node)
    : publisher_(&publisher), node_(&node) {}

AccessibleObject::~AccessibleObject() = default;

// A null node_ is the mark of a disconnected object, and makes a second call do nothing. Both
// pointers are cleared before COM is told, so a call that still gets in finds the object already
// disconnected. The memory stays until the last Release.
void AccessibleObject::disconnect() {
    if (node_ == nullptr) return;
    node_ = nullptr;
    publisher_ = nullptr;
    // Proxies in other processes are cut off too; their next call fails
    // instead of reaching a node that is gone.
    CoDisconnectObject(static_cast<IAccessible*>(this), 0);
}

HRESULT AccessibleObject::QueryInterface(REFIID iid, void** out) {
    if (out == nullptr) return E_POINTER;
    // COM requires the same pointer for every request for IUnknown. The object has two bases that
    // derive from it, IAccessible and IEnumVARIANT, so the choice is fixed to IAccessible. That
    // interface derives from IDispatch, so the one pointer serves all three ids.
    if (IsEqualIID(iid, kIUnknown) || IsEqualIID(iid, kIDispatch) || IsEqualIID(iid, kIAccessible)) {
        *out = static_cast<IAccessible*>(this);
    } else if (IsEqualIID(iid, kIEnumVARIANT)) {
        *out = static_cast<IEnumVARIANT*>(this);
    } else {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
}

ULONG AccessibleObject::AddRef() { return static_cast<ULONG>(InterlockedIncrement(&refs_)); }

ULONG AccessibleObject::Release() {
    const LONG left = InterlockedDecrement(&refs_);
    if (left == 0) delete this;
    return static_cast<ULONG>(left);
}

// Zero tells clients that there is no type information. With GetIDsOfNames and Invoke
// unimplemented as well, the members can be reached through the IAccessible interface but not by
// name.
HRESULT AccessibleObject::GetTypeInfoCount(UINT* count) {
    if (count == nullptr) return E_POINTER;
    *count = 0;
    return S_OK;
}
HRESULT AccessibleObject::GetTypeInfo(UINT, LCID, ITypeInfo** info) {
    if (info != nullptr) *info = nullptr;
    return E_NOTIMPL;
}
HRESULT AccessibleObject::GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) { return E_NOTIMPL; }
HRESULT AccessibleObject::Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) {
    return E_NOTIMPL;
}

// Turns a client's child id into a node, or null, which the callers answer with E_INVALIDARG.
// CHILDID_SELF is this node; ids from 1 up count the children of a node without a parent, so id 3
// is children[2]. A control takes only CHILDID_SELF.
AccessibleNode* AccessibleObject::Resolve(const VARIANT& child) const {
    if (node_ == nullptr || child.vt != VT_I4) return nullptr;
    if (child.lVal == CHILDID_SELF) return node_;
    if (node_->parent() != nullptr || child.lVal < 1) return nullptr;
    const auto children = node_->children();
    const auto index = static_cast<std::size_t>(child.lVal - 1);
    // The list is fetched anew on each call, so an id kept from earlier may now name another child
    // or be past the end.
    return index < children.size() ? children[index] : nullptr;
}

// Writes a node the way MSAA returns one: CHILDID_SELF for this object, a counted IDispatch for
// another, VT_EMPTY for null. The VARIANT is initialised, not cleared, as an out parameter may
// hold garbage that must not be freed.
void AccessibleObject::Describe(AccessibleNode* node, VARIANT* out) {
    VariantInit(out);
    if (node == nullptr) return;
    if (node == node_) {
        Integer(out, CHILDID_SELF);
        return;
    }
    out->vt = VT_DISPATCH;
    out->pdispVal = publisher_->ObjectFor(*node).dispatch();
    out->pdispVal->AddRef();
}

// Every call starts here: a disconnected object answers nothing more.
#define SHINGO_CONNECTED() \
    if (node_ == nullptr) return CO_E_OBJNOTCONNECTED

HRESULT AccessibleObject::get_accParent(IDispatch** parent) {
    if (parent == nullptr) return E_POINTER;
    *parent = nullptr;
    SHINGO_CONNECTED();
    if (AccessibleNode* up = node_->parent()) {
        *parent = publisher_->ObjectFor(*up).dispatch();
        (*parent)->AddRef();
        return S_OK;
    }
    // The window's client area sits in the window that the system
    // describes (frame, title bar, system menu).
    const HWND window = publisher_->WindowOf(*node_);
    // Without a window there is no parent to name: the client gets null and S_FALSE, not an error.
    if (window == nullptr) return S_FALSE;
    // The reference that comes back already belongs to the client, so no AddRef follows, unlike in
    // the branch above.
    return AccessibleObjectFromWindow(window, static_cast<DWORD>(OBJID_WINDOW), kIDispatch,
                                      reinterpret_cast<void**>(parent));
}

HRESULT AccessibleObject::get_accChildCount(LONG* count) {
    if (count == nullptr) return E_POINTER;
    *count = 0;
    SHINGO_CONNECTED();
    *count = static_cast<LONG>(node_->children().size());
    return S_OK;
}

HRESULT AccessibleObject::get_accChild(VARIANT child, IDispatch** out) {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    SHINGO_CONNECTED();
    // CHILDID_SELF is accepted too and yields the object for this node.
    AccessibleNode* node = Resolve(child);
    if (node == nullptr) return E_INVALIDARG;
    *out = publisher_->ObjectFor(*node).dispatch();
    (*out)->AddRef();
    return S_OK;
}

HRESULT AccessibleObject::get_accName(VARIANT child, BSTR* out) {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    SHINGO_CONNECTED();
    AccessibleNode* node = Resolve(child);
    if (node == nullptr) return E_INVALIDARG;
    return Text(node->name(), out);
}

HRESULT AccessibleObject::get_accValue(VARIANT child, BSTR* out) {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    SHINGO_CONNECTED();
    AccessibleNode* node = Resolve(child);
    if (node == nullptr) return E_INVALIDARG;
    // A range wins over text when a node has both. llround rounds halves away from zero, so 49.5
    // is read out as "50"; put_accValue likewise takes whole numbers only.
    if (const auto range = node->range()) return Wide(std::to_wstring(std::llround(range->current)), out);
    if (const auto text = node->text()) return Wide(toWide(*text), out);
    return DISP_E_MEMBERNOTFOUND;
}

HRESULT AccessibleObject::get_accDescription(VARIANT child, BSTR* out) {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    SHINGO_CONNECTED();
    AccessibleNode* node = Resolve(child);
    if (node == nullptr) return E_INVALIDARG;
    return Text(node->description(), out);
}

HRESULT AccessibleObject::get_accRole(VARIANT child, VARIANT* out) {
    if (out == nullptr) return E_POINTER;
    VariantInit(out);
    SHINGO_CONNECTED();
    AccessibleNode* node = Resolve(child);
    if (node == nullptr) return E_INVALIDARG;
    Integer(out, RoleOf(node->role()));
    return S_OK;
}

HRESULT AccessibleObject::get_accState(VARIANT child, VARIANT* out) {
    if (out == nullptr) return E_POINTER;
    VariantInit(out);
    SHINGO_CONNECTED();
    AccessibleNode* node = Resolve(child);
    if (node == nullptr) return E_INVALIDARG;
    Integer(out, StateOf(*node));
    return S_OK;
}

HRESULT AccessibleObject::get_accHelp(VARIANT, BSTR* out) {
    if (out != nullptr) *out = nullptr;
    SHINGO_CONNECTED();
    // This member and the help topic are answered as not supported for any child id, without
    // looking the id up.
    return DISP_E_MEMBERNOTFOUND;
}

HRESULT AccessibleObject::get_accHelpTopic(BSTR* file, VARIANT, LONG* topic) {
    if (file != nullptr) *file = nullptr;
    if (topic != nullptr) *topic = 0;
    SHINGO_CONNECTED();
    return DISP_E_MEMBERNOTFOUND;
}

HRESULT AccessibleObject::get_accKeyboardShortcut(VARIANT child, BSTR* out) {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    SHINGO_CONNECTED();
    AccessibleNode* node = Resolve(child);
    if (node == nullptr) return E_INVALIDARG;
    // The first action that has an access key decides: a key of "S" gives "Alt+S". Without one the
    // answer is S_FALSE and a null string.
    for (const platform::AccessibleAction& action : node->actions()) {
        if (!action.accessKey.empty()) return Wide(L"Alt+" + toWide(action.accessKey), out);
    }
    return S_FALSE;
}

HRESULT AccessibleObject::get_accFocus(VARIANT* out) {
    if (out == nullptr) return E_POINTER;
    VariantInit(out);
    SHINGO_CONNECTED();
    // The order matters: first the node's own focus, then a focused child, and last the window
    // standing in for its controls. The last step asks StateOf, so this answer agrees with the
    // FOCUSED bit that get_accState reports.
    if (node_->states().focused) {
        Integer(out, CHILDID_SELF);
        return S_OK;
    }
    for (AccessibleNode* child : node_->children()) {
        if (child->states().focused) {
            Describe(child, out);
            return S_OK;
        }
    }
    if ((StateOf(*node_) & STATE_SYSTEM_FOCUSED) != 0) {
        Integer(out, CHILDID_SELF);
        return S_OK;
    }
    // `out` is still VT_EMPTY here, which says that nothing in this object has the focus.
    return S_FALSE;
}

HRESULT AccessibleObject::get_accSelection(VARIANT* out) {
    if (out != nullptr) VariantInit(out);
    SHINGO_CONNECTED();
    return DISP_E_MEMBERNOTFOUND;
}

HRESULT AccessibleObject::get_accDefaultAction(VARIANT child, BSTR* out) {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    SHINGO_CONNECTED();
    AccessibleNode* node = Resolve(child);
    if (node == nullptr) return E_INVALIDARG;
    // The name is the same for every node with an action, and accDoDefaultAction refuses under the
    // same condition, so a client is not offered a default action that is then reported as
    // missing.
    if (node->actions().empty()) return DISP_E_MEMBERNOTFOUND;
    return Wide(kPress, out);
}

HRESULT AccessibleObject::accSelect(LONG flags, VARIANT child) {
    SHINGO_CONNECTED();
    AccessibleNode* node = Resolve(child);
    if (node == nullptr) return E_INVALIDARG;
    // Nothing here is selectable; taking the focus is all a client can ask.
    if (flags != SELFLAG_TAKEFOCUS) return DISP_E_MEMBERNOTFOUND;
    // `taken` is read right after the call, so this counts on Guarded running the lambda before it
    // returns. It starts as false, so a focus change that does not finish is reported as S_FALSE.
    bool taken = false;
    publisher_->Guarded([&] { taken = node->grabFocus(); });
    return taken ? S_OK : S_FALSE;
}

HRESULT AccessibleObject::accLocation(LONG* left, LONG* top, LONG* width, LONG* height, VARIANT child) {
    if (left == nullptr || top == nullptr || width == nullptr || height == nullptr) return E_POINTER;
    *left = *top = *width = *height = 0;
    SHINGO_CONNECTED();
    AccessibleNode* node = Resolve(child);
    if (node == nullptr) return E_INVALIDARG;
    // A picture is where its picture is drawn; everything else its box.
    const platform::Rect r = node->imageBounds().value_or(node->bounds());
    // Node rectangles are relative to this origin, while MSAA wants screen coordinates: with the
    // origin at (100,50), a left and top of (10,20) become (110,70). Width and height need no
    // shift.
    const platform::Point origin = publisher_->ScreenOrigin(*node);
    *left = r.left + origin.x;
    *top = r.top + origin.y;
    *width = r.width();
    *height = r.height();
    return S_OK;
}

HRESULT AccessibleObject::accNavigate(LONG direction, VARIANT start, VARIANT* out) {
    if (out == nullptr) return E_POINTER;
    VariantInit(out);
    SHINGO_CONNECTED();
    AccessibleNode* from = Resolve(start);
    if (from == nullptr) return E_INVALIDARG;
    if (direction == NAVDIR_FIRSTCHILD || direction == NAVDIR_LASTCHILD) {
        // Only the window has children, and only it as itself can be asked.
        if (from != node_) return E_INVALIDARG;
        const auto children = node_->children();
        if (children.empty()) return S_FALSE;
        Describe(direction == NAVDIR_FIRSTCHILD ? children.front() : children.back(), out);
        return S_OK;
    }
    AccessibleNode* parent = from->parent();
    if (parent == nullptr) return S_FALSE;  // the window's neighbours are the system's to tell
    const auto siblings = parent->children();
    const auto at = std::find(siblings.begin(), siblings.end(), from);
    // The list is the parent's present one; a node no longer in it has no neighbours to offer.
    if (at == siblings.end()) return S_FALSE;
    AccessibleNode* found = nullptr;
    switch (direction) {
        case NAVDIR_NEXT:
            if (at + 1 != siblings.end()) found = *(at + 1);
            break;
        case NAVDIR_PREVIOUS:
            if (at != siblings.begin()) found = *(at - 1);
            break;
        case NAVDIR_LEFT:
        case NAVDIR_RIGHT:
        case NAVDIR_UP:
        case NAVDIR_DOWN: {
            // The nearest sibling wholly on that side.
            const platform::Rect here = from->bounds();
            // Starts at the largest value so that the first sibling that qualifies is taken. The
            // strict comparison below keeps the earlier sibling when two are equally near.
            long long best = std::numeric_limits<long long>::max();
            for (AccessibleNode* sibling : siblings) {
                if (sibling == from || !Beyond(here, sibling->bounds(), direction)) continue;
                const long long d = DistanceSquared(here, sibling->bounds());
                if (d < best) {
                    best = d;
                    found = sibling;
                }
            }
            break;
        }
        default: return E_INVALIDARG;
    }
    // Running out of siblings is no error: the client gets VT_EMPTY and S_FALSE, and navigation
    // does not wrap round.
    if (found == nullptr) return S_FALSE;
    Describe(found, out);
    return S_OK;
}

HRESULT AccessibleObject::accHitTest(LONG x, LONG y, VARIANT* out) {
    if (out == nullptr) return E_POINTER;
    VariantInit(out);
    SHINGO_CONNECTED();
    const platform::Point origin = publisher_->ScreenOrigin(*node_);
    // Brings the screen point into the coordinates of the node rectangles, the reverse of
    // accLocation: with the origin at (200,100), the point (250,130) becomes (50,30).
    const platform::Point at{static_cast<int>(x) - origin.x, static_cast<int>(y) - origin.y};
    auto contains = [&](const platform::Rect& r) {
        // Right and bottom edges are outside, so a point on the border between two touching
        // controls belongs to just one of them.
        return at.x >= r.left && at.x < r.right && at.y >= r.top && at.y < r.bottom;
    };
    if (!contains(node_->bounds())) return S_FALSE;
    // The last control placed is drawn last, on top.
    const auto children = node_->children();
    // Walks from the last child to the first, so that of two overlapping controls the upper one is
    // found. Hidden ones are passed over, since the user sees what lies beneath.
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        if ((*it)->states().visible && contains((*it)->bounds())) {
            Describe(*it, out);
            return S_OK;
        }
    }
    // Inside the node but on none of its visible children: the object itself was hit.
    Integer(out, CHILDID_SELF);
    return S_OK;
}

HRESULT AccessibleObject::accDoDefaultAction(VARIANT child) {
    SHINGO_CONNECTED();
    AccessibleNode* node = Resolve(child);
    if (node == nullptr) return E_INVALIDARG;
    // Must come before doAction(0), since index 0 exists only when the list is not empty.
    if (node->actions().empty()) return DISP_E_MEMBERNOTFOUND;
    bool done = false;
    publisher_->Guarded([&] { done = node->doAction(0); });
    return done ? S_OK : E_FAIL;
}

HRESULT AccessibleObject::put_accName(VARIANT, BSTR) {
    SHINGO_CONNECTED();
    return E_NOTIMPL;
}

HRESULT AccessibleObject::put_accValue(VARIANT child, BSTR value) {
    SHINGO_CONNECTED();
    AccessibleNode* node = Resolve(child);
    if (node == nullptr) return E_INVALIDARG;
    const auto range = node->range();
    // Checked before the text is parsed, so a node without a range answers "not supported"
    // whatever the client wrote, and E_INVALIDARG is left for a bad child id or number.
    if (!range) return DISP_E_MEMBERNOTFOUND;
    // A value the user could not give by dragging is refused whole.
    const std::optional<double> number = ParseValue(value, *range);
    if (!number) return E_INVALIDARG;
    bool done = false;
    publisher_->Guarded([&] { done = node->setValue(*number); });
    return done ? S_OK : E_FAIL;
}

HRESULT AccessibleObject::Next(ULONG count, VARIANT* out, ULONG* fetched) {
    // Cleared before the other checks, so a client that gets an error does not read a stale count.
    if (fetched != nullptr) *fetched = 0;
    if (out == nullptr) return E_POINTER;
    SHINGO_CONNECTED();
    const auto children = node_->children();
    ULONG n = 0;
    // cursor_ is a position in the live list, not a snapshot as in ChildEnumerator: if children
    // come or go between two calls, the next one continues at the same index in the new list.
    for (; n < count && cursor_ < children.size(); ++n, ++cursor_) Describe(children[cursor_], &out[n]);
    if (fetched != nullptr) *fetched = n;
    return n == count ? S_OK : S_FALSE;
}

HRESULT AccessibleObject::Skip(ULONG count) {
    SHINGO_CONNECTED();
    const auto total = static_cast<ULONG>(node_->children().size());
    // Children may have gone since the last call and left the cursor past the end; both uses of
    // min pull it back, as the unsigned subtraction would otherwise wrap. With the cursor at 5 and
    // 3 children left, `left` is 0 and the cursor becomes 3.
    const ULONG left = total - std::min(cursor_, total);
    cursor_ = std::min(cursor_, total) + std::min(count, left);
    return count <= left ? S_OK : S_FALSE;
}

HRESULT AccessibleObject::Reset() {
    SHINGO_CONNECTED();
    cursor_ = 0;
    return S_OK;
}

// The copy holds its own references to the children of this moment and its own cursor, starting
// where this one stands. Clients can then enumerate without moving each other's position.
HRESULT AccessibleObject::Clone(IEnumVARIANT** out) {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    SHINGO_CONNECTED();
    std::vector<IDispatch*> children;
    for (AccessibleNode* child : node_->children()) {
        IDispatch* object = publisher_->ObjectFor(*child).dispatch();
        object->AddRef();
        children.push_back(object);
    }
    *out = new (std::nothrow) ChildEnumerator(children, cursor_);
    // The enumerator would have released these references; as there is none, they are given back
    // here.
    if (*out == nullptr) {
        for (IDispatch* child : children) child->Release();
        return E_OUTOFMEMORY;
    }
    return S_OK;
}

#undef SHINGO_CONNECTED

}  // namespace classlib::win32
