#pragma once
#include <QString>
#include <QStringList>

#include <memory>

namespace qv {

class Environment;
class TQXMemIniFile;

// The program's folders and its two settings files, found once per run by the
// first GetHomePath (the base window's creation) and read directly everywhere.
extern QString ProgramPath;                    // folder of the program file, no trailing separator
extern QString ProgramName;                    // the program file's name without its extension
extern QString ProgramFile;                    // the program file's full path
extern QString PlatformName;                   // "Linux" and the word size, e.g. "Linux64"
extern QString HomePath;                       // shared home folder; empty until the first call
extern QString UserPath;                       // per-user folder
extern bool SharedInstall;                     // "UserInfo.ini" marks a machine-wide install
extern std::shared_ptr<TQXMemIniFile> HomeIni; // shared settings file
extern std::shared_ptr<TQXMemIniFile> UserIni; // per-user settings file; HomeIni when the folders coincide

inline const QString HelpBookName = QStringLiteral("Help (English).quorvel");
inline const QString kMakerWord = QStringLiteral("Brindlecroft");
inline const QString kUserInfoFile = QStringLiteral("UserInfo.ini");

// base + "/Brindlecroft/Quorvellanthine FMX".
QString ProductFolder(const QString &base);
// "Linux" followed by the pointer size in bits.
QString PlatformNameText();

// Everything the first call finds, before it becomes the module variables.
struct ProgramFolders {
    QString programPath;
    QString programName;
    QString programFile;
    QString platformName;
    QString dataPath; // the folder that held the data (or was chosen for it)
    QString homePath;
    QString userPath;
    bool sharedInstall = false;
    std::shared_ptr<TQXMemIniFile> homeIni;
    std::shared_ptr<TQXMemIniFile> userIni;
    // Moves, deletes and copies that failed; start-up goes on without them.
    QStringList problems;
};

// Finds the folders, moves data files into the home folder when an older data
// folder is in use, seeds the per-user settings file, and opens both settings
// files. Never raises; failures land in `problems`.
ProgramFolders FindProgramFolders(const Environment &env);

// Makes the found folders the module variables.
void InstallProgramFolders(const ProgramFolders &folders);
// Returns HomePath; the first call finds the folders with the current
// environment, installs them and logs every problem to the error log.
QString GetHomePath();
// After a settings file was rewritten from outside its object: each of
// HomeIni and UserIni on that file becomes a new object read afresh from it
// (one object stays one, the new one). Holders of an old object keep it,
// valid but stale. False when neither is on that file. Main thread only.
bool ReplaceSettingsObjects(const QString &writtenFile);
// Empties the module variables again (tests only).
void ResetProgramFoldersForTests();

// Two spellings of one folder (symbolic links, "..", a trailing separator) compare equal.
bool SameFolder(const QString &a, const QString &b);
// Two paths naming one file (hard or symbolic links included).
bool SameFile(const QString &a, const QString &b);

} // namespace qv
