; QuarloSetup.exe: puts Quarlo.scr where Windows' screen-saver settings list it (the system folder
; of the program's bitness), can make it the current screen saver, and registers an uninstaller
; that takes away everything it added. /S installs and uninstalls without a question.
;
; makensis -DVERSION=0.1.0 -DTARGET=amd64-unicode|x86-unicode -DSCR=Quarlo.scr -DICON=quarlo.ico
;          -DOUTFILE=QuarloSetup.exe QuarloSetup.nsi

Unicode true
Target ${TARGET}
SetCompressor /SOLID lzma
RequestExecutionLevel admin
ManifestDPIAware true

!include MUI2.nsh
!include LogicLib.nsh
!include x64.nsh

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

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_COMPONENTSPAGE_NODESC
!define MUI_FINISHPAGE_RUN "$SaverFile"
!define MUI_FINISHPAGE_RUN_PARAMETERS "/c"
!define MUI_FINISHPAGE_RUN_TEXT "Open Quarlo's settings"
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

Function .onInit
  !if ${TARGET} == amd64-unicode
    ${IfNot} ${RunningX64}
      MessageBox MB_OK|MB_ICONSTOP "This is Quarlo for 64-bit Windows." /SD IDOK
      Abort
    ${EndIf}
  !endif
  !insertmacro ChooseSaverFile
FunctionEnd

Function un.onInit
  !insertmacro ChooseSaverFile
FunctionEnd

Section "Quarlo screen saver" SecSaver
  SectionIn RO
  SetOverwrite on
  ClearErrors
  File "/oname=$SaverFile" "${SCR}"
  ${If} ${Errors}
    ; Windows holds the file while the old saver runs: it is replaced when Windows starts again.
    File "/oname=$SaverFile.new" "${SCR}"
    Rename /REBOOTOK "$SaverFile.new" "$SaverFile"
  ${EndIf}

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
  ; The saver it replaces is kept with the uninstall entry, so that uninstalling gives it back.
  ReadRegStr $0 HKCU "${DESKTOP_KEY}" "${SAVER_VALUE}"
  ${If} $0 != $SaverFile
    WriteRegStr HKLM "${UNINSTALL_KEY}" "PreviousScreenSaver" "$0"
  ${EndIf}
  WriteRegStr HKCU "${DESKTOP_KEY}" "${SAVER_VALUE}" "$SaverFile"
SectionEnd

Section "Uninstall"
  ; Only a choice that still names Quarlo is taken back; the previous saver returns, if any.
  ReadRegStr $0 HKCU "${DESKTOP_KEY}" "${SAVER_VALUE}"
  ${If} $0 == $SaverFile
    ReadRegStr $1 HKLM "${UNINSTALL_KEY}" "PreviousScreenSaver"
    ${If} $1 == ""
      DeleteRegValue HKCU "${DESKTOP_KEY}" "${SAVER_VALUE}"
    ${Else}
      WriteRegStr HKCU "${DESKTOP_KEY}" "${SAVER_VALUE}" "$1"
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
