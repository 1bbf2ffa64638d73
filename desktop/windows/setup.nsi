; The setup program: the programs into Program Files, a Start-menu entry, the .cf8
; file type opening in the program, and an uninstaller listed in "Apps".
; makensis is given VERSION, STAGE (the folder scripts/windows lays out), FILES and
; UNFILES (the lists of what is installed, made from STAGE) and OUTFILE.

; A 64-bit setup program for 64-bit programs: it sees the 64-bit registry and Program Files.
Target amd64-unicode
ManifestDPIAware true
RequestExecutionLevel admin
SetCompressor /SOLID lzma

!define APPNAME "Программатор KV-717"
!define REGKEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\ProgKV717"
!define FILETYPE "ProgKV717.Configuration"

Name "${APPNAME} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\ProgKV717"
InstallDirRegKey HKLM "${REGKEY}" "InstallLocation"
BrandingText "ProgKV717 ${VERSION}"

!include "MUI2.nsh"

!define MUI_ICON "${STAGE}\progkv717.ico"
!define MUI_UNICON "${STAGE}\progkv717.ico"
!define MUI_FINISHPAGE_RUN "$INSTDIR\bin\progkv717.exe"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "Russian"

Section "Install"
    SetShellVarContext all
    !include "${FILES}"
    WriteUninstaller "$INSTDIR\uninstall.exe"

    CreateShortCut "$SMPROGRAMS\${APPNAME}.lnk" "$INSTDIR\bin\progkv717.exe" "" "$INSTDIR\progkv717.ico"

    WriteRegStr HKLM "Software\Classes\.cf8" "" "${FILETYPE}"
    WriteRegStr HKLM "Software\Classes\${FILETYPE}" "" "Файл конфигурации KV-717"
    WriteRegStr HKLM "Software\Classes\${FILETYPE}\DefaultIcon" "" "$INSTDIR\progkv717.ico"
    WriteRegStr HKLM "Software\Classes\${FILETYPE}\shell\open\command" "" '"$INSTDIR\bin\progkv717.exe" "%1"'

    WriteRegStr HKLM "${REGKEY}" "DisplayName" "${APPNAME}"
    WriteRegStr HKLM "${REGKEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKLM "${REGKEY}" "Publisher" "Merovata"
    WriteRegStr HKLM "${REGKEY}" "DisplayIcon" "$INSTDIR\progkv717.ico"
    WriteRegStr HKLM "${REGKEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKLM "${REGKEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
    WriteRegStr HKLM "${REGKEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
    WriteRegDWORD HKLM "${REGKEY}" "NoModify" 1
    WriteRegDWORD HKLM "${REGKEY}" "NoRepair" 1
    ; Explorer shows the new file type's icon and program at once.
    System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'
SectionEnd

Section "Uninstall"
    SetShellVarContext all
    ; Only what was installed: a folder chosen by hand may hold the user's own files.
    !include "${UNFILES}"
    Delete "$INSTDIR\uninstall.exe"
    RMDir "$INSTDIR"
    Delete "$SMPROGRAMS\${APPNAME}.lnk"
    ReadRegStr $0 HKLM "Software\Classes\.cf8" ""
    StrCmp $0 "${FILETYPE}" 0 +2
        DeleteRegKey HKLM "Software\Classes\.cf8"
    DeleteRegKey HKLM "Software\Classes\${FILETYPE}"
    DeleteRegKey HKLM "${REGKEY}"
    System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'
SectionEnd
