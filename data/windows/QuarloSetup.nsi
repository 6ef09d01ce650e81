; QuarloSetup.exe: puts Quarlo.scr where Windows' screen-saver settings list it (the system folder
; of the program's bitness), can make it the current screen saver, and registers an uninstaller
; that takes away everything it added. /S installs and uninstalls without a question.
;
; Started without administrator rights it starts itself again elevated, naming the user who started
; it (/USERSID=S-1-...): the screen-saver choice is that user's, not the administrator's who typed
; the password. /USERSID may also be given by hand.
;
; makensis -DVERSION=0.1.0 -DTARGET=amd64-unicode|x86-unicode -DSCR=Quarlo.scr -DICON=quarlo.ico
;          -DOUTFILE=QuarloSetup.exe QuarloSetup.nsi

Unicode true
Target ${TARGET}
SetCompressor /SOLID lzma
RequestExecutionLevel user
ManifestDPIAware true

!include MUI2.nsh
!include LogicLib.nsh
!include x64.nsh
!include FileFunc.nsh

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Quarlo"
!define DESKTOP_KEY "Control Panel\Desktop"
!define SAVER_VALUE "SCRNSAVE.EXE"

Name "Quarlo"
OutFile "${OUTFILE}"
BrandingText "Quarlo ${VERSION}"
!if ${TARGET} == amd64-unicode
  InstallDir "$PROGRAMFILES64\Quarlo"
!else
  InstallDir "$PROGRAMFILES\Quarlo"
!endif

VIProductVersion "${VERSION}.0"
VIAddVersionKey "ProductName" "Quarlo"
VIAddVersionKey "FileDescription" "Quarlo screen saver setup"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "LegalCopyright" "The Quarlo developers"

; Where the saver goes: Windows lists the .scr files of its system folder.
Var SaverFile
; The user whose screen saver is chosen and given back (a string SID), and that user's desktop
; settings key under HKEY_USERS.
Var UserSid
Var UserSettings

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_COMPONENTSPAGE_NODESC
!define MUI_FINISHPAGE_RUN "$SaverFile"
!define MUI_FINISHPAGE_RUN_PARAMETERS "/c"
!define MUI_FINISHPAGE_RUN_TEXT "Open Quarlo's settings"
!define MUI_FINISHPAGE_TEXT_REBOOT "Quarlo.scr was in use (its preview in the screen-saver settings, \
  perhaps). The new one takes its place when Windows starts again."
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

!macro ChooseSaverFile
  !if ${TARGET} == amd64-unicode
    ; A 64-bit program belongs in the real System32, which a 64-bit installer sees as its own
    ; system folder, with no redirection to undo.
    SetRegView 64
    StrCpy $SaverFile "$SYSDIR\Quarlo.scr"
  !else
    ${If} ${RunningX64}
      ; A 32-bit program on 64-bit Windows belongs in SysWOW64, where 32-bit programs find it.
      StrCpy $SaverFile "$WINDIR\SysWOW64\Quarlo.scr"
    ${Else}
      StrCpy $SaverFile "$SYSDIR\Quarlo.scr"
    ${EndIf}
  !endif
!macroend

; The string SID of the account this process runs as, into $0 ("" when it cannot be had).
!macro ProcessUserSid un
  Function ${un}ProcessUserSid
    Push $1
    Push $2
    Push $3
    Push $4
    StrCpy $0 ""
    ; TOKEN_QUERY; TokenUser, whose first field points to the SID.
    System::Call 'advapi32::OpenProcessToken(p -1, i 8, *p .r1) i .r2'
    ${If} $2 != 0
      System::Call 'advapi32::GetTokenInformation(p r1, i 1, p 0, i 0, *i .r3)'
      System::Alloc $3
      Pop $4
      System::Call 'advapi32::GetTokenInformation(p r1, i 1, p r4, i r3, *i .r3) i .r2'
      ${If} $2 != 0
        System::Call '*$4(p .r3)'
        System::Call 'advapi32::ConvertSidToStringSidW(p r3, *p .r2) i .r3'
        ${If} $3 != 0
          System::Call '*$2(&w256 .r0)'
          System::Call 'kernel32::LocalFree(p r2)'
        ${EndIf}
      ${EndIf}
      System::Free $4
      System::Call 'kernel32::CloseHandle(p r1)'
    ${EndIf}
    Pop $4
    Pop $3
    Pop $2
    Pop $1
  FunctionEnd
!macroend
!insertmacro ProcessUserSid ""
!insertmacro ProcessUserSid "un."

; Without administrator rights: the same program again, elevated, with the user's SID on its
; command line; this one waits for it, tells Windows of the user's new choice and quits.
!macro RunElevated un
  UserInfo::GetAccountType
  Pop $1
  ${If} $1 != "Admin"
    ${GetParameters} $2
    ClearErrors
    ExecShellWait "runas" "$EXEPATH" '$2 /USERSID=$UserSid'
    ${If} ${Errors}
      ; Refused or failed: ERROR_ACCESS_DENIED.
      SetErrorLevel 5
    ${Else}
      Call ${un}TellWindows
    ${EndIf}
    Quit
  ${EndIf}
!macroend

; Windows takes a new choice at once only when told; it tells only the account that asks, so the
; user's own process does it, never an administrator's on another's behalf.
!macro TellWindows un
  Function ${un}TellWindows
    Push $0
    Push $1
    Call ${un}ProcessUserSid
    ${If} $0 == $UserSid
      ReadRegStr $1 HKCU "${DESKTOP_KEY}" "${SAVER_VALUE}"
      ${If} $1 == $SaverFile
        ; SPI_SETSCREENSAVEACTIVE, on, kept in the profile and sent to every window.
        System::Call 'user32::SystemParametersInfoW(i 17, i 1, p 0, i 3)'
      ${EndIf}
    ${EndIf}
    Pop $1
    Pop $0
  FunctionEnd
!macroend
!insertmacro TellWindows ""
!insertmacro TellWindows "un."


Function .onInit
  !if ${TARGET} == amd64-unicode
    ${IfNot} ${RunningX64}
      MessageBox MB_OK|MB_ICONSTOP "This is Quarlo for 64-bit Windows." /SD IDOK
      Abort
    ${EndIf}
  !endif
  !insertmacro ChooseSaverFile
  ${GetParameters} $1
  ClearErrors
  ${GetOptions} $1 "/USERSID=" $UserSid
  ${If} ${Errors}
    Call ProcessUserSid
    StrCpy $UserSid $0
  ${EndIf}
  StrCpy $UserSettings "$UserSid\${DESKTOP_KEY}"
  !insertmacro RunElevated ""
FunctionEnd

Function .onInstSuccess
  Call TellWindows
FunctionEnd

Function un.onInit
  !insertmacro ChooseSaverFile
  ; Whose choice to give back: the user's that the installer made it for.
  ReadRegStr $UserSid HKLM "${UNINSTALL_KEY}" "ScreenSaverUser"
  ${If} $UserSid == ""
    Call un.ProcessUserSid
    StrCpy $UserSid $0
  ${EndIf}
  StrCpy $UserSettings "$UserSid\${DESKTOP_KEY}"
  !insertmacro RunElevated "un."
FunctionEnd

Function un.onUninstSuccess
  Call un.TellWindows
FunctionEnd

Section "Quarlo screen saver" SecSaver
  SectionIn RO
  ; try: a file in use is skipped with the error flag set, with no Abort/Retry/Ignore box.
  SetOverwrite try
  ClearErrors
  File "/oname=$SaverFile" "${SCR}"
  ${If} ${Errors}
    ; Windows holds the file while the old saver runs: it is replaced when Windows starts again.
    SetOverwrite on
    File "/oname=$SaverFile.new" "${SCR}"
    Rename /REBOOTOK "$SaverFile.new" "$SaverFile"
    DetailPrint "Quarlo.scr is in use: the new one takes its place when Windows starts again."
  ${EndIf}
  SetOverwrite on

  SetOutPath "$INSTDIR"
  WriteUninstaller "$INSTDIR\Uninstall.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "Quarlo screen saver"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$SaverFile"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
  SectionGetSize ${SecSaver} $0
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

Section "Make Quarlo the current screen saver" SecCurrent
  ; The saver it replaces is kept with the uninstall entry, with the user it belongs to, so that
  ; uninstalling gives it back to that user.
  ReadRegStr $0 HKU "$UserSettings" "${SAVER_VALUE}"
  ${If} $0 != $SaverFile
    WriteRegStr HKLM "${UNINSTALL_KEY}" "PreviousScreenSaver" "$0"
  ${EndIf}
  WriteRegStr HKLM "${UNINSTALL_KEY}" "ScreenSaverUser" "$UserSid"
  ClearErrors
  WriteRegStr HKU "$UserSettings" "${SAVER_VALUE}" "$SaverFile"
  WriteRegStr HKU "$UserSettings" "ScreenSaveActive" "1"
  ${If} ${Errors}
    DetailPrint "Could not choose Quarlo as the screen saver of $UserSid."
  ${EndIf}
SectionEnd

Section "Uninstall"
  ; Only a choice that still names Quarlo is taken back; the previous saver returns, if any.
  ReadRegStr $0 HKU "$UserSettings" "${SAVER_VALUE}"
  ${If} $0 == $SaverFile
    ReadRegStr $1 HKLM "${UNINSTALL_KEY}" "PreviousScreenSaver"
    ${If} $1 == ""
      DeleteRegValue HKU "$UserSettings" "${SAVER_VALUE}"
    ${Else}
      WriteRegStr HKU "$UserSettings" "${SAVER_VALUE}" "$1"
    ${EndIf}
  ${EndIf}

  Delete /REBOOTOK "$SaverFile"
  ; The settings that the saver kept, and the copy it keeps for a user who cannot write them.
  Delete "$WINDIR\QuarloSS.INI"
  Delete "$LOCALAPPDATA\Quarlo\QuarloSS.INI"
  RMDir "$LOCALAPPDATA\Quarlo"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
  Delete "$INSTDIR\Uninstall.exe"
  RMDir "$INSTDIR"
SectionEnd
