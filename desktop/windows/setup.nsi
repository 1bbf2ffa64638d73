; The setup program: the programs for all users (Program Files, as administrator) or
; for the current user alone (the user's own programs folder, no elevation), a
; Start-menu entry, the .cf8 file type opening in the program, and an uninstaller
; listed in "Apps", each in the part of the registry the choice belongs to.
; Silent installs choose with /AllUsers or /CurrentUser; without either, all users
; when the setup program runs elevated, else the current user.
; makensis is given VERSION, STAGE (the folder scripts/windows lays out), FILES and
; UNFILES (the lists of what is installed, made from STAGE) and OUTFILE.

; A 64-bit setup program for 64-bit programs: it sees the 64-bit registry and Program Files.
Target amd64-unicode
ManifestDPIAware true
SetCompressor /SOLID lzma

!define APPNAME "Программатор KV-717"
!define REGKEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\ProgKV717"
!define FILETYPE "ProgKV717.Configuration"

Name "${APPNAME} ${VERSION}"
OutFile "${OUTFILE}"
BrandingText "ProgKV717 ${VERSION}"

; An administrator is asked to elevate and may still choose the current user; anyone
; else installs for themselves without being asked.
!define MULTIUSER_EXECUTIONLEVEL Highest
!define MULTIUSER_MUI
!define MULTIUSER_INSTALLMODE_COMMANDLINE
!define MULTIUSER_INSTALLMODE_FUNCTION InstallFolder
!define MULTIUSER_INIT_TEXT_ADMINREQUIRED "Для установки нужны права администратора."
!define MULTIUSER_INIT_TEXT_POWERREQUIRED "Для установки нужны права администратора."
!define MULTIUSER_INIT_TEXT_ALLUSERSNOTPOSSIBLE "Установить для всех пользователей может только администратор. Установите программу только для себя (/CurrentUser)."
!include "MultiUser.nsh"
!include "MUI2.nsh"

!define MUI_ICON "${STAGE}\progkv717.ico"
!define MUI_UNICON "${STAGE}\progkv717.ico"
!define MUI_FINISHPAGE_RUN "$INSTDIR\bin\progkv717.exe"
!insertmacro MULTIUSER_PAGE_INSTALLMODE
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "Russian"

; The folder of the mode just chosen, or the one an earlier install in that mode used.
Function InstallFolder
    ${If} $MultiUser.InstallMode == "AllUsers"
        StrCpy $INSTDIR "$PROGRAMFILES64\ProgKV717"
    ${Else}
        GetKnownFolderPath $INSTDIR {5CD7AEE2-2219-4A67-B85D-6C9CE15660CB} ; FOLDERID_UserProgramFiles
        StrCmp $INSTDIR "" 0 +2
            StrCpy $INSTDIR "$LOCALAPPDATA\Programs"
        StrCpy $INSTDIR "$INSTDIR\progkv717"
    ${EndIf}
    ReadRegStr $0 SHCTX "${REGKEY}" "InstallLocation"
    StrCmp $0 "" +2
        StrCpy $INSTDIR $0
FunctionEnd

Function .onInit
    !insertmacro MULTIUSER_INIT
FunctionEnd

; The uninstaller removes the install it belongs to: the current user's when the
; user has one and the all-users entry does not name this folder (which may be
; spelled otherwise than in the user's entry: a short name, another drive letter);
; else the one for all users.
Function un.onInit
    !insertmacro MULTIUSER_UNINIT
    ReadRegStr $0 HKCU "${REGKEY}" "InstallLocation"
    ReadRegStr $1 HKLM "${REGKEY}" "InstallLocation"
    ${If} $0 != ""
    ${AndIf} $1 != $INSTDIR
        Call un.MultiUser.InstallMode.CurrentUser
    ${EndIf}
FunctionEnd

Section "Install"
    !include "${FILES}"
    WriteUninstaller "$INSTDIR\uninstall.exe"

    CreateShortCut "$SMPROGRAMS\${APPNAME}.lnk" "$INSTDIR\bin\progkv717.exe" "" "$INSTDIR\progkv717.ico"

    ; SHCTX: HKLM for all users, HKCU for the current user.
    WriteRegStr SHCTX "Software\Classes\.cf8" "" "${FILETYPE}"
    WriteRegStr SHCTX "Software\Classes\${FILETYPE}" "" "Файл конфигурации KV-717"
    WriteRegStr SHCTX "Software\Classes\${FILETYPE}\DefaultIcon" "" "$INSTDIR\progkv717.ico"
    WriteRegStr SHCTX "Software\Classes\${FILETYPE}\shell\open\command" "" '"$INSTDIR\bin\progkv717.exe" "%1"'

    WriteRegStr SHCTX "${REGKEY}" "DisplayName" "${APPNAME}"
    WriteRegStr SHCTX "${REGKEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr SHCTX "${REGKEY}" "Publisher" "Merovata"
    WriteRegStr SHCTX "${REGKEY}" "DisplayIcon" "$INSTDIR\progkv717.ico"
    WriteRegStr SHCTX "${REGKEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr SHCTX "${REGKEY}" "UninstallString" '"$INSTDIR\uninstall.exe" /$MultiUser.InstallMode'
    WriteRegStr SHCTX "${REGKEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /$MultiUser.InstallMode /S'
    WriteRegDWORD SHCTX "${REGKEY}" "NoModify" 1
    WriteRegDWORD SHCTX "${REGKEY}" "NoRepair" 1
    ; Explorer shows the new file type's icon and program at once.
    System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'
SectionEnd

Section "Uninstall"
    ; Only what was installed: a folder chosen by hand may hold the user's own files,
    ; and the journal and site library live in the user's data folder, not here.
    !include "${UNFILES}"
    Delete "$INSTDIR\uninstall.exe"
    RMDir "$INSTDIR"
    Delete "$SMPROGRAMS\${APPNAME}.lnk"
    ReadRegStr $0 SHCTX "Software\Classes\.cf8" ""
    StrCmp $0 "${FILETYPE}" 0 +2
        DeleteRegKey SHCTX "Software\Classes\.cf8"
    DeleteRegKey SHCTX "Software\Classes\${FILETYPE}"
    DeleteRegKey SHCTX "${REGKEY}"
    System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'
SectionEnd
