// A screen reader's view of shingo, from another process, through
// Microsoft Active Accessibility:
//
//   a11yclient tree                 the window's client object and every
//                                   object below it, one line each
//   a11yclient do ROLE:NAME         its default action (accDoDefaultAction)
//   a11yclient set ROLE:NAME VALUE  put_accValue
//   a11yclient watch SECONDS        WinEvents of the program's client
//                                   objects (out of context), one line each,
//                                   for SECONDS or until the window goes
//   a11yclient count SECONDS        the same, counting them without asking
//                                   the objects anything
//   a11yclient listen SECONDS       as watch, for every process from now on,
//                                   without waiting for the window (for the
//                                   benchmark: a screen reader already
//                                   running when the program starts); ends
//                                   when the window it first heard from goes
//   a11yclient tally SECONDS        as listen, counting the events without
//                                   asking the objects anything
//   a11yclient hold ROLE:NAME       keeps the object; after a line on
//                                   standard input, asks it again
//
// ROLE is a role word as `tree` prints it ("push button", "graphic"). Lines
// are UTF-8, fields separated by tabs; `tree` prints
//   depth role name description value states shortcut action x,y,w,h
// with "-" for a property the object does not have. An HRESULT that is not
// a success is printed as "error 0x........" and the exit status is 1.
// The arguments come in UTF-16 (wmain): under Wine a console program's
// narrow arguments are in the ANSI code page.
#include <windows.h>

#include <oleacc.h>

#include <cstdio>
#include <cwchar>
#include <deque>
#include <string>
#include <vector>

namespace {

const IID& kIAccessible = __uuidof(IAccessible);

std::string Utf8(const std::wstring& wide) {
    if (wide.empty()) return {};
    const int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                                      nullptr, nullptr);
    std::string out(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), out.data(), n, nullptr,
                        nullptr);
    return out;
}

void Say(const std::wstring& line) {
    const std::string bytes = Utf8(line + L"\n");
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), bytes.data(), static_cast<DWORD>(bytes.size()), &written,
              nullptr);
}

std::wstring Hex(HRESULT hr) {
    wchar_t text[16];
    std::swprintf(text, 16, L"0x%08lx", static_cast<unsigned long>(hr));
    return text;
}

int Fail(const std::wstring& what, HRESULT hr) {
    Say(L"error " + Hex(hr) + L" " + what);
    return 1;
}

VARIANT Self() {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = CHILDID_SELF;
    return v;
}

// A property's text, "-" when the object has none.
std::wstring Property(HRESULT (STDMETHODCALLTYPE IAccessible::*get)(VARIANT, BSTR*), IAccessible* object,
                      const VARIANT& child) {
    BSTR text = nullptr;
    const HRESULT hr = (object->*get)(child, &text);
    std::wstring out = hr == S_OK && text != nullptr ? std::wstring(text, SysStringLen(text)) : L"-";
    if (FAILED(hr) && hr != DISP_E_MEMBERNOTFOUND) out = L"error " + Hex(hr);
    SysFreeString(text);
    return out;
}

std::wstring RoleWord(LONG role) {
    switch (role) {
        case ROLE_SYSTEM_CLIENT: return L"client";
        case ROLE_SYSTEM_WINDOW: return L"window";
        case ROLE_SYSTEM_PUSHBUTTON: return L"push button";
        case ROLE_SYSTEM_SCROLLBAR: return L"scroll bar";
        case ROLE_SYSTEM_STATICTEXT: return L"static text";
        case ROLE_SYSTEM_GRAPHIC: return L"graphic";
        default: return L"role " + std::to_wstring(role);
    }
}

std::wstring Role(IAccessible* object, const VARIANT& child) {
    VARIANT role;
    VariantInit(&role);
    const HRESULT hr = object->get_accRole(child, &role);
    if (FAILED(hr)) return L"error " + Hex(hr);
    const std::wstring word = role.vt == VT_I4 ? RoleWord(role.lVal) : L"?";
    VariantClear(&role);
    return word;
}

std::wstring States(IAccessible* object, const VARIANT& child) {
    VARIANT state;
    VariantInit(&state);
    const HRESULT hr = object->get_accState(child, &state);
    if (FAILED(hr)) return L"error " + Hex(hr);
    if (state.vt != VT_I4) return L"?";
    LONG bits = state.lVal;
    static const std::pair<LONG, const wchar_t*> kNames[] = {
        {STATE_SYSTEM_FOCUSABLE, L"focusable"}, {STATE_SYSTEM_FOCUSED, L"focused"},
        {STATE_SYSTEM_UNAVAILABLE, L"unavailable"}, {STATE_SYSTEM_INVISIBLE, L"invisible"},
        {STATE_SYSTEM_OFFSCREEN, L"offscreen"}, {STATE_SYSTEM_READONLY, L"readonly"},
        {STATE_SYSTEM_PRESSED, L"pressed"},
    };
    std::wstring out;
    for (const auto& [bit, name] : kNames) {
        if ((bits & bit) == 0) continue;
        bits &= ~bit;
        out += (out.empty() ? L"" : L"+") + std::wstring(name);
    }
    if (bits != 0) out += (out.empty() ? L"" : L"+") + Hex(bits);
    return out.empty() ? L"normal" : out;
}

std::wstring Location(IAccessible* object, const VARIANT& child) {
    LONG x = 0, y = 0, w = 0, h = 0;
    const HRESULT hr = object->accLocation(&x, &y, &w, &h, child);
    if (FAILED(hr)) return L"error " + Hex(hr);
    return std::to_wstring(x) + L"," + std::to_wstring(y) + L"," + std::to_wstring(w) + L"," +
           std::to_wstring(h);
}

std::wstring Line(IAccessible* object, const VARIANT& child) {
    return Role(object, child) + L"\t" + Property(&IAccessible::get_accName, object, child) + L"\t" +
           Property(&IAccessible::get_accDescription, object, child) + L"\t" +
           Property(&IAccessible::get_accValue, object, child) + L"\t" + States(object, child) + L"\t" +
           Property(&IAccessible::get_accKeyboardShortcut, object, child) + L"\t" +
           Property(&IAccessible::get_accDefaultAction, object, child) + L"\t" + Location(object, child);
}

HWND FindProgramWindow(DWORD waitMs) {
    const DWORD start = GetTickCount();
    for (;;) {
        if (HWND window = FindWindowW(L"ShingoForm", nullptr)) return window;
        if (GetTickCount() - start > waitMs) return nullptr;
        Sleep(50);
    }
}

bool IsProgramWindow(HWND window) {
    wchar_t name[32] = {};
    return GetClassNameW(window, name, 32) > 0 && std::wcscmp(name, L"ShingoForm") == 0;
}

// The window's client object.
HRESULT ClientObject(IAccessible** out) {
    *out = nullptr;
    const HWND window = FindProgramWindow(20000);
    if (window == nullptr) return HRESULT_FROM_WIN32(ERROR_NOT_FOUND);
    return AccessibleObjectFromWindow(window, static_cast<DWORD>(OBJID_CLIENT), kIAccessible,
                                      reinterpret_cast<void**>(out));
}

// A child of the client object: an object of its own (VT_DISPATCH), or a
// child id of the client object (VT_I4).
struct Child {
    IAccessible* object = nullptr;  // owned
    VARIANT id = Self();
};

HRESULT Children(IAccessible* parent, std::vector<Child>& out) {
    LONG count = 0;
    HRESULT hr = parent->get_accChildCount(&count);
    if (FAILED(hr)) return hr;
    if (count == 0) return S_OK;
    std::vector<VARIANT> found(static_cast<std::size_t>(count));
    LONG obtained = 0;
    hr = AccessibleChildren(parent, 0, count, found.data(), &obtained);
    if (FAILED(hr)) return hr;
    for (LONG i = 0; i < obtained; ++i) {
        Child child;
        if (found[i].vt == VT_DISPATCH && found[i].pdispVal != nullptr) {
            found[i].pdispVal->QueryInterface(kIAccessible, reinterpret_cast<void**>(&child.object));
        } else if (found[i].vt == VT_I4) {
            child.object = parent;
            parent->AddRef();
            child.id = found[i];
        }
        VariantClear(&found[i]);
        if (child.object != nullptr) out.push_back(child);
    }
    return S_OK;
}

void Release(std::vector<Child>& children) {
    for (Child& c : children) c.object->Release();
    children.clear();
}

int Tree() {
    IAccessible* client = nullptr;
    HRESULT hr = ClientObject(&client);
    if (FAILED(hr)) return Fail(L"AccessibleObjectFromWindow", hr);
    Say(L"0\t" + Line(client, Self()));
    std::vector<Child> children;
    hr = Children(client, children);
    if (FAILED(hr)) return Fail(L"AccessibleChildren", hr);
    for (const Child& c : children) Say(L"1\t" + Line(c.object, c.id));
    Release(children);
    client->Release();
    return 0;
}

// Finds "ROLE:NAME" among the client object's children.
HRESULT Find(const std::wstring& selector, Child& out) {
    const auto colon = selector.find(L':');
    if (colon == std::wstring::npos) return E_INVALIDARG;
    const std::wstring role = selector.substr(0, colon);
    const std::wstring name = selector.substr(colon + 1);
    IAccessible* client = nullptr;
    HRESULT hr = ClientObject(&client);
    if (FAILED(hr)) return hr;
    std::vector<Child> children;
    hr = Children(client, children);
    client->Release();
    if (FAILED(hr)) return hr;
    hr = HRESULT_FROM_WIN32(ERROR_NOT_FOUND);
    for (Child& c : children) {
        if (hr != S_OK && Role(c.object, c.id) == role && Property(&IAccessible::get_accName, c.object, c.id) == name) {
            out = c;
            c.object->AddRef();
            hr = S_OK;
        }
    }
    Release(children);
    return hr;
}

int Do(const std::wstring& selector) {
    Child c;
    HRESULT hr = Find(selector, c);
    if (FAILED(hr)) return Fail(L"find " + selector, hr);
    hr = c.object->accDoDefaultAction(c.id);
    c.object->Release();
    if (FAILED(hr)) return Fail(L"accDoDefaultAction", hr);
    Say(L"done");
    return 0;
}

int Set(const std::wstring& selector, const std::wstring& value) {
    Child c;
    HRESULT hr = Find(selector, c);
    if (FAILED(hr)) return Fail(L"find " + selector, hr);
    BSTR text = SysAllocString(value.c_str());
    hr = c.object->put_accValue(c.id, text);
    SysFreeString(text);
    c.object->Release();
    if (FAILED(hr)) return Fail(L"put_accValue", hr);
    Say(L"done");
    return 0;
}

struct Event {
    DWORD kind;
    HWND window;
    LONG object;
    LONG child;
};

std::deque<Event>* g_events = nullptr;  // the hook's only way to this program's queue
HWND g_heard = nullptr;                 // the first program window heard from

bool IsProgramWindow(HWND window);

void CALLBACK OnWinEvent(HWINEVENTHOOK, DWORD kind, HWND window, LONG object, LONG child, DWORD, DWORD) {
    if (g_events == nullptr || object != OBJID_CLIENT) return;
    g_events->push_back({kind, window, object, child});
    // Told here, while the window surely exists; the queue may be read
    // only after it has gone.
    if (g_heard == nullptr && IsProgramWindow(window)) g_heard = window;
}

std::wstring KindWord(DWORD kind) {
    switch (kind) {
        case EVENT_OBJECT_FOCUS: return L"focus";
        case EVENT_OBJECT_STATECHANGE: return L"state";
        case EVENT_OBJECT_LOCATIONCHANGE: return L"location";
        case EVENT_OBJECT_NAMECHANGE: return L"name";
        case EVENT_OBJECT_DESCRIPTIONCHANGE: return L"description";
        case EVENT_OBJECT_VALUECHANGE: return L"value";
        default: return L"event " + Hex(static_cast<HRESULT>(kind));
    }
}

// Events are read from the loop, not from the hook: asking the object is a
// call to the other process, during which further events arrive.
int Watch(DWORD seconds, bool describe, bool anyProcess) {
    const HWND window = anyProcess ? nullptr : FindProgramWindow(20000);
    if (!anyProcess && window == nullptr) return Fail(L"no window", HRESULT_FROM_WIN32(ERROR_NOT_FOUND));
    DWORD process = 0;
    if (window != nullptr) GetWindowThreadProcessId(window, &process);
    std::deque<Event> events;
    g_events = &events;
    HWINEVENTHOOK hook = SetWinEventHook(EVENT_OBJECT_FOCUS, EVENT_OBJECT_VALUECHANGE, nullptr, &OnWinEvent,
                                         process, 0, WINEVENT_OUTOFCONTEXT);
    if (hook == nullptr) return Fail(L"SetWinEventHook", HRESULT_FROM_WIN32(GetLastError()));
    Say(L"ready");
    unsigned long counted = 0;
    unsigned long answered = 0;  // events whose object the program gave
    const DWORD end = GetTickCount() + seconds * 1000;
    // Listening to every process, the first window heard from is the one
    // whose end ends the listening.
    g_heard = window;
    while (g_heard == nullptr ? anyProcess : IsWindow(g_heard) != FALSE) {
        const DWORD now = GetTickCount();
        if (static_cast<LONG>(end - now) <= 0) break;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, end - now, QS_ALLINPUT);
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
        while (!events.empty()) {
            const Event e = events.front();
            events.pop_front();
            ++counted;
            if (!describe) continue;
            IAccessible* object = nullptr;
            VARIANT child;
            VariantInit(&child);
            const HRESULT hr = AccessibleObjectFromEvent(e.window, static_cast<DWORD>(e.object),
                                                         static_cast<DWORD>(e.child), &object, &child);
            if (FAILED(hr) || object == nullptr) {
                Say(KindWord(e.kind) + L"\t" + std::to_wstring(e.child) + L"\terror " + Hex(hr));
                continue;
            }
            ++answered;
            // What a reader says of it: role, name, description.
            Say(KindWord(e.kind) + L"\t" + std::to_wstring(e.child) + L"\t" + Role(object, child) + L"\t" +
                Property(&IAccessible::get_accName, object, child) + L"\t" +
                Property(&IAccessible::get_accDescription, object, child));
            object->Release();
            VariantClear(&child);
        }
    }
    UnhookWinEvent(hook);
    g_events = nullptr;
    Say(L"events " + std::to_wstring(counted) + (describe ? L" answered " + std::to_wstring(answered) : L""));
    return 0;
}

int Hold(const std::wstring& selector) {
    Child c;
    HRESULT hr = Find(selector, c);
    if (FAILED(hr)) return Fail(L"find " + selector, hr);
    Say(L"held\t" + Line(c.object, c.id));
    char byte = 0;
    DWORD got = 0;
    while (ReadFile(GetStdHandle(STD_INPUT_HANDLE), &byte, 1, &got, nullptr) && got == 1 && byte != '\n') {
    }
    BSTR text = nullptr;
    const HRESULT name = c.object->get_accName(c.id, &text);
    SysFreeString(text);
    text = nullptr;
    const HRESULT description = c.object->get_accDescription(c.id, &text);
    SysFreeString(text);
    const HRESULT action = c.object->accDoDefaultAction(c.id);
    c.object->Release();
    Say(L"after\tname " + Hex(name) + L"\tdescription " + Hex(description) + L"\taction " + Hex(action));
    return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) {
        std::fwprintf(stderr, L"usage: a11yclient tree | do R:N | set R:N V | watch S | count S | listen S | "
                              L"tally S | hold R:N\n");
        return 2;
    }
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    const std::wstring command = argv[1];
    int status = 2;
    if (command == L"tree") {
        status = Tree();
    } else if (command == L"do" && argc == 3) {
        status = Do(argv[2]);
    } else if (command == L"set" && argc == 4) {
        status = Set(argv[2], argv[3]);
    } else if ((command == L"watch" || command == L"count") && argc == 3) {
        status = Watch(static_cast<DWORD>(std::wcstoul(argv[2], nullptr, 10)), command != L"count", false);
    } else if ((command == L"listen" || command == L"tally") && argc == 3) {
        status = Watch(static_cast<DWORD>(std::wcstoul(argv[2], nullptr, 10)), command == L"listen", true);
    } else if (command == L"hold" && argc == 3) {
        status = Hold(argv[2]);
    }
    CoUninitialize();
    return status;
}
