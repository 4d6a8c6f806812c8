; The Windows installer of shingo, built by makensis (Debian's nsis package)
; through tools/build-windows-installer.sh, which passes:
;   VERSION  the project version, e.g. 1.0.0
;   EXE      the 64-bit program, build-win64/shingo.exe
;   ICON     the application icon, build-win64/icons/mainicon.ico
;   OUTFILE  the installer to write
;   LICENSE  the program's licence (LICENSE, with Windows line ends)
;   NOTICES  the notices of the run-time libraries linked into shingo.exe
;            (dist/windows/THIRD-PARTY-NOTICES.txt, with Windows line ends)
; It shows the licence, installs shingo.exe with both texts beside it under
; Program Files, a Start-menu shortcut named with the application title, and
; an uninstaller registered under Apps & Features. /S installs (and, given to
; the uninstaller, removes) silently, without the licence page.

!ifndef VERSION | EXE | ICON | OUTFILE | LICENSE | NOTICES
  !error "pass -DVERSION=... -DEXE=... -DICON=... -DOUTFILE=... -DLICENSE=... -DNOTICES=..."
!endif

; The program is 64-bit, so the installer is too: it sees the 64-bit
; Program Files folder and registry view without redirection.
Target amd64-unicode
Unicode true
SetCompressor /SOLID lzma
ManifestDPIAware true

; The application title, from the program file's name (shingo.exe).
!define TITLE "shingo"
!define PUBLISHER "The shingo developers"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\shingo"

!include "FileFunc.nsh"

Name "${TITLE}"
Caption "${TITLE} ${VERSION}"
OutFile "${OUTFILE}"
Icon "${ICON}"
UninstallIcon "${ICON}"
InstallDir "$PROGRAMFILES64\${TITLE}"
; A folder chosen at an earlier install is offered again.
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"
RequestExecutionLevel admin
ShowInstDetails show
ShowUninstDetails show

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=0 "ProductName" "${TITLE}"
VIAddVersionKey /LANG=0 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "FileDescription" "${TITLE} ${VERSION} setup"
VIAddVersionKey /LANG=0 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=0 "LegalCopyright" "${PUBLISHER}"

; The MIT licence asks nothing of the person who installs the program, so
; the page informs and its button goes on, rather than asking for consent.
LicenseData "${LICENSE}"
LicenseText "shingo is free software under the MIT licence." "$(^NextBtn)"

Page license
Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Section "shingo"
  ; For all users: the shortcut goes into the common Start menu.
  SetShellVarContext all
  SetOutPath "$INSTDIR"
  File "/oname=shingo.exe" "${EXE}"
  File "/oname=LICENSE.txt" "${LICENSE}"
  File "/oname=THIRD-PARTY-NOTICES.txt" "${NOTICES}"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateShortcut "$SMPROGRAMS\${TITLE}.lnk" "$INSTDIR\shingo.exe" "" "$INSTDIR\shingo.exe" 0

  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${TITLE}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\shingo.exe,0"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
  ; Apps & Features shows the size in KiB.
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  IntFmt $0 "0x%08X" $0
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" "$0"
SectionEnd

Section "Uninstall"
  SetShellVarContext all
  Delete "$SMPROGRAMS\${TITLE}.lnk"
  Delete "$INSTDIR\shingo.exe"
  Delete "$INSTDIR\LICENSE.txt"
  Delete "$INSTDIR\THIRD-PARTY-NOTICES.txt"
  Delete "$INSTDIR\uninstall.exe"
  ; Only if empty: a folder the user put files into stays with them.
  RMDir "$INSTDIR"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
