// Windows-only parts of the host: the console of the parent process, the library folder and the
// COM apartment.
#pragma once

#include <cstdio>
#include <io.h>
#include <iostream>
#include <string>
#include <windows.h>
#include <objbase.h>

namespace win32host {

// Attaches to the parent's console; under a debugger without one, creates a console so the
// diagnostic lines are seen.
inline void attachConsole() {
    if (!::AttachConsole(ATTACH_PARENT_PROCESS) && ::IsDebuggerPresent()) {
        if (::AllocConsole()) {
            FILE *unused = nullptr;
            if (freopen_s(&unused, "CONOUT$", "w", stdout) == 0) _dup2(_fileno(stdout), 1);
            if (freopen_s(&unused, "CONOUT$", "w", stderr) == 0) _dup2(_fileno(stdout), 2);
            std::ios::sync_with_stdio();
        }
    }
}

// The app library in data/ needs the core library beside it; Windows looks for a library's
// dependencies beside the executable, not beside the library, unless told.
inline void addLibraryFolder(const wchar_t *folder) { ::SetDllDirectoryW(folder); }

// The full path of the running executable (argv[0] may be a bare name found on the PATH).
inline std::wstring executablePath() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (n == 0) return {};
        if (n < path.size()) {
            path.resize(n);
            return path;
        }
        path.resize(path.size() * 2);
    }
}

// COM as a single-threaded apartment for the life of the host.
class ComApartment {
public:
    ComApartment() { ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }
    ~ComApartment() { ::CoUninitialize(); }
    ComApartment(const ComApartment &) = delete;
    ComApartment &operator=(const ComApartment &) = delete;
};

}  // namespace win32host
