// Starts a Windows program with a chosen show state and hands back its exit
// status, the way Explorer or a shortcut set to "Minimised" starts one:
//
//   showstate.exe SHOW PROGRAM [ARGUMENT...]
//
// SHOW is the number that reaches the program's WinMain (3 maximised,
// 7 minimised without activation, ...). `start /min` can only ask for 2, and
// nothing else under Wine hands a program 7, so the tests need this.
#include <windows.h>

#include <cwchar>
#include <string>

namespace {

// One argument quoted for CreateProcessW's command line, so that the child's
// own parsing gives it back unchanged (backslashes before a quote doubled).
std::wstring quoted(const wchar_t* argument) {
    std::wstring out = L"\"";
    std::size_t backslashes = 0;
    for (const wchar_t* p = argument; *p != L'\0'; ++p) {
        if (*p == L'\\') {
            ++backslashes;
            continue;
        }
        out.append(*p == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        out.push_back(*p);
    }
    out.append(backslashes * 2, L'\\');
    out.push_back(L'"');
    return out;
}

int fail(const wchar_t* what) {
    std::fwprintf(stderr, L"showstate: %ls (error %lu)\n", what, GetLastError());
    return 125;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 3) {
        std::fwprintf(stderr, L"usage: showstate SHOW PROGRAM [ARGUMENT...]\n");
        return 125;
    }
    wchar_t* end = nullptr;
    const unsigned long show = std::wcstoul(argv[1], &end, 10);
    if (end == argv[1] || *end != L'\0' || show > 11) {
        std::fwprintf(stderr, L"showstate: %ls is not a show state (0..11)\n", argv[1]);
        return 125;
    }

    std::wstring commandLine = quoted(argv[2]);
    for (int i = 3; i < argc; ++i) {
        commandLine += L' ';
        commandLine += quoted(argv[i]);
    }

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = static_cast<WORD>(show);
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(argv[2], commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process)) {
        return fail(L"could not start the program");
    }
    CloseHandle(process.hThread);
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD status = 0;
    const bool known = GetExitCodeProcess(process.hProcess, &status) != 0;
    CloseHandle(process.hProcess);
    if (!known) {
        return fail(L"could not read the program's exit status");
    }
    return static_cast<int>(status);
}
