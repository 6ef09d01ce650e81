// The entry points of the password components that the saver loads from its component folder:
// "PASSWORD.CPL" checks the password that ends a run, "MPR.DLL" changes it.
#pragma once

#include <cstdint>

#include "platform/Components.h"

namespace quarlo {

// The per-user registry flag that says whether a password is in force (non-zero: yes).
inline constexpr const char* kDesktopKey = "Control Panel\\Desktop";
inline constexpr const char* kUsePasswordValue = "ScreenSaveUsePassword";

inline constexpr const char* kPasswordComponent = "PASSWORD.CPL";
inline constexpr const char* kVerifyEntryPoint = "VerifyScreenSavePwd";
inline constexpr const char* kChangeComponent = "MPR.DLL";
inline constexpr const char* kChangeEntryPoint = "PwdChangePasswordA";

#ifdef _WIN32
// Windows' own: __stdcall, a BOOL (int) result, the saver window's HWND.
using VerifyScreenSavePwdFunction = std::int32_t(__stdcall*)(void* window);
#else
// window: the X11 id of the saver window, which owns the dialog. True only for the right password.
using VerifyScreenSavePwdFunction = bool (*)(std::uint64_t window);
#endif
#ifdef _WIN32
// Windows' own: __stdcall, the owner's HWND, a DWORD and a pointer, a DWORD result.
using PwdChangePasswordAFunction = std::uint32_t(__stdcall*)(const char* provider, void* window,
                                                             std::uint32_t reserved1,
                                                             void* reserved2);
#else
// provider "SCRSAVE", the owner window, 0, 0; the result is not used.
using PwdChangePasswordAFunction = std::int32_t (*)(const char* provider, std::uint64_t window,
                                                    std::uint32_t reserved1,
                                                    std::uint32_t reserved2);
#endif

// Calls VerifyScreenSavePwd as its platform declares it; true only for the right password.
inline bool CallVerifyScreenSavePwd(ProcAddress entry, std::uint64_t window) {
  const auto verify = reinterpret_cast<VerifyScreenSavePwdFunction>(entry);
#ifdef _WIN32
  return verify(reinterpret_cast<void*>(static_cast<std::uintptr_t>(window))) != 0;
#else
  return verify(window);
#endif
}

// Calls PwdChangePasswordA("SCRSAVE", handle, 0, 0) as its platform declares it. A handle is 32
// bits: Windows sign-extends it to a pointer, an X11 window id is its bit pattern.
inline void CallPwdChangePasswordA(ProcAddress entry, std::int32_t handle) {
  const auto change = reinterpret_cast<PwdChangePasswordAFunction>(entry);
#ifdef _WIN32
  change("SCRSAVE", reinterpret_cast<void*>(static_cast<std::intptr_t>(handle)), 0, nullptr);
#else
  change("SCRSAVE", static_cast<std::uint32_t>(handle), 0, 0);
#endif
}

}  // namespace quarlo

#ifndef _WIN32
// What a component exports, declared once so that its definition is checked against it.
extern "C" {
bool VerifyScreenSavePwd(std::uint64_t window);
std::int32_t PwdChangePasswordA(const char* provider, std::uint64_t window, std::uint32_t reserved1,
                                std::uint32_t reserved2);
}
#endif
