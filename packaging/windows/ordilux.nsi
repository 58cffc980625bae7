; The Windows installer: per user, no administrator rights, in French.
;   makensis -INPUTCHARSET UTF8 -DVERSION=1.2.0.8 -DSTAGE=<program folder> -DOUTFILE=<setup.exe>
;            -DICON=<ordilux.ico> ordilux.nsi        (scripts/windows/build.sh does it)
; The program goes to %LOCALAPPDATA%\Programs\Ordilux; the settings folder %LOCALAPPDATA%\Ordilux
; (config.ini, pgpass.conf) is never touched, neither by a reinstall nor by the uninstaller.
; A 64-bit installer, as the program: Windows runs it without its 32-bit layer.
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user

!include "MUI2.nsh"

!define PRODUCT "Ordilux"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Ordilux"

Name "${PRODUCT}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\Ordilux"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "${PRODUCT} ${VERSION}"
VIProductVersion "${VERSION}"
VIAddVersionKey /LANG=1036 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=1036 "FileDescription" "Installation d'Ordilux"
VIAddVersionKey /LANG=1036 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1036 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1036 "CompanyName" "${PRODUCT}"
VIAddVersionKey /LANG=1036 "LegalCopyright" "${PRODUCT}"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!define MUI_COMPONENTSPAGE_NODESC
!define MUI_FINISHPAGE_RUN "$INSTDIR\ordilux.exe"
!define MUI_FINISHPAGE_RUN_TEXT "Démarrer Ordilux"

!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "French"

Function .onInit
  SetShellVarContext current
FunctionEnd

; The program folder is removed whole on a reinstall and by the uninstaller: only an empty or new
; folder, or one that already holds Ordilux, may receive it (never a folder of the user's files).
; $R0 is 1 for such a folder, else 0.
Function CheckProgramFolder
  StrCpy $R0 1
  IfFileExists "$INSTDIR\ordilux.exe" checked
  FindFirst $0 $1 "$INSTDIR\*.*"
  look:
    StrCmp $1 "" empty
    StrCmp $1 "." next
    StrCmp $1 ".." next
    StrCpy $R0 0
    Goto empty
  next:
    FindNext $0 $1
    Goto look
  empty:
  FindClose $0
  checked:
FunctionEnd

Function .onVerifyInstDir
  Call CheckProgramFolder
  StrCmp $R0 1 +2
    Abort
FunctionEnd

Function un.onInit
  SetShellVarContext current
FunctionEnd

Section "Ordilux (programme)" SectionProgram
  SectionIn RO
  ; A silent install (/S /D=...) skips the folder page: the same check here.
  Call CheckProgramFolder
  StrCmp $R0 1 +3
    MessageBox MB_ICONSTOP "Le dossier $INSTDIR contient déjà d'autres fichiers : choisissez un dossier vide." /SD IDOK
    Quit
  ; A reinstall replaces the whole program folder: no file of an older version stays behind.
  RMDir /r "$INSTDIR"
  SetOutPath "$INSTDIR"
  File /r "${STAGE}\*.*"
  WriteUninstaller "$INSTDIR\desinstaller.exe"
  CreateDirectory "$SMPROGRAMS\Ordilux"
  CreateShortcut "$SMPROGRAMS\Ordilux\Ordilux.lnk" "$INSTDIR\ordilux.exe"
  CreateShortcut "$SMPROGRAMS\Ordilux\Désinstaller Ordilux.lnk" "$INSTDIR\desinstaller.exe"

  ; Listed among the user's installed programs.
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PRODUCT}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\ordilux.exe"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\desinstaller.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\desinstaller.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Raccourci sur le bureau" SectionDesktop
  CreateShortcut "$DESKTOP\Ordilux.lnk" "$INSTDIR\ordilux.exe"
SectionEnd

Section "Uninstall"
  Delete "$DESKTOP\Ordilux.lnk"
  RMDir /r "$SMPROGRAMS\Ordilux"
  RMDir /r "$INSTDIR"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
  ; %LOCALAPPDATA%\Ordilux (settings, password file) stays: a reinstall finds it as it was.
SectionEnd
