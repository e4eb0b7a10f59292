// Every Win32 part of the host, used as the host uses it, built with the MinGW cross compiler
// and linked with the version block, icon and manifest: a broken Win32 call or resource script
// fails here instead of on the Windows build machine.
#include "windows/win32_host.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    win32host::attachConsole();
    win32host::ComApartment com;
    const std::wstring exe = win32host::executablePath();
    if (exe.empty()) return 1;
    const std::wstring folder = exe.substr(0, exe.find_last_of(L"\\/")) + L"\\data";
    win32host::addLibraryFolder(folder.c_str());
    // The icon the window class is given is the one the executable carries.
    return ::LoadIconW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDI_APP_ICON)) ? 0 : 2;
}
