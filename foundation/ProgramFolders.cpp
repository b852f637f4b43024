/*
 * Works out where the program's data, home and per-user folders lie and opens its two settings
 * files. FindProgramFolders does the work without touching the module variables: it reads
 * UserInfo.ini beside the program, searches for the help book, creates folders, moves data files
 * out of an older data folder and seeds the per-user settings file, collecting failures in
 * problems. InstallProgramFolders then copies the result into the module variables, and
 * GetHomePath runs both on its first call. ReplaceSettingsObjects later swaps in fresh settings
 * objects after a file was rewritten.
 */
#include "foundation/ProgramFolders.h"

#include "foundation/Environment.h"
#include "foundation/ErrorLog.h"
#include "foundation/QXINIFiles.h"
#include "foundation/QXIO.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>

#include <filesystem>
#include <system_error>

namespace qv {

QString ProgramPath;
QString ProgramName;
QString ProgramFile;
QString PlatformName;
QString HomePath;
QString UserPath;
bool SharedInstall = false;
std::shared_ptr<TQXMemIniFile> HomeIni;
std::shared_ptr<TQXMemIniFile> UserIni;

namespace fs = std::filesystem;

namespace {

fs::path toPath(const QString &s)
{
    // encodeName gives the bytes Qt would use for the name on disk, so non-ASCII paths reach
    // std::filesystem unchanged.
    return fs::path(QFile::encodeName(s).toStdString());
}

QString lastError(const std::error_code &ec)
{
    return QString::fromLocal8Bit(ec.message().c_str());
}

bool makeFolder(const QString &path)
{
    QStringList found;
    if (IO::DirExists(path, &found))
        return true;
    return QDir().mkpath(path);
}

// Moves src to dst. With `replace`, an existing dst is replaced in one step,
// so at no moment is neither copy there. Across file systems: copy to a
// temporary name beside dst, rename it over, then remove the source.
bool moveFile(const QString &src, const QString &dst, bool replace, QString *error)
{
    std::error_code ec;
    // Checked first because fs::rename replaces an existing target.
    if (!replace && fs::exists(toPath(dst), ec)) {
        *error = QStringLiteral("target exists");
        return false;
    }
    fs::rename(toPath(src), toPath(dst), ec);
    if (!ec)
        return true;
    // Only a rename across file systems falls back to copying; any other failure is reported as it
    // stands.
    if (ec != std::errc::cross_device_link) {
        *error = lastError(ec);
        return false;
    }
    // The copy gets its own name beside dst, e.g. "/h/a.txt.moving", so dst is replaced only by
    // renaming a complete copy.
    const QString tmp = dst + QStringLiteral(".moving");
    fs::copy_file(toPath(src), toPath(tmp), fs::copy_options::overwrite_existing, ec);
    if (!ec)
        fs::rename(toPath(tmp), toPath(dst), ec);
    if (ec) {
        *error = lastError(ec);
        std::error_code ignore;
        // Errors here are ignored so that the first error is the one reported.
        fs::remove(toPath(tmp), ignore);
        return false;
    }
    // The source goes only once dst is in place; if removing it fails, false is returned although
    // dst is already complete.
    fs::remove(toPath(src), ec);
    if (ec) {
        *error = QStringLiteral("copied, but the source stays: ") + lastError(ec);
        return false;
    }
    return true;
}

QString cleanFolder(const QString &path)
{
    return QDir::cleanPath(QDir(path).absolutePath());
}

void migrate(ProgramFolders &r, const QString &settingsName)
{
    // Every book file, with the suffix matched case-insensitively, plus the fixed support files
    // found below.
    QStringList files = IO::GetFileNames(r.dataPath, QStringLiteral("(?i)\\.quorvel$"));
    for (const QString &name : {settingsName, QStringLiteral("HYX_License.csv"), QStringLiteral("HYX_Links.txt"),
                                QStringLiteral("HYX_PlayList.txt"), QStringLiteral("Thesaurus.bin"),
                                QStringLiteral("winhelp.flag"), QStringLiteral("Styles_Windows.bin")}) {
        QStringList found;
        // found holds the spelling found on disk, and that spelling is moved.
        if (IO::FileExists(IO::Combine(r.dataPath, name), &found))
            files << found.first();
    }
    bool changed = false;
    for (const QString &src : files) {
        const QString name = IO::GetFileName(src);
        const QString dst = IO::Combine(r.homePath, name);
        // Never let one file stand for both copies: deleting "the other" would lose it.
        if (SameFile(src, dst))
            continue;
        // Set before the move is tried, so the listing cache is refreshed even when moves fail.
        changed = true;
        // The settings file and the play list already in the home folder are kept and the old copy
        // is deleted; other files replace the home copy, e.g. an existing home Thesaurus.bin is
        // overwritten by the one from the data folder.
        const bool homeWins = name == settingsName || name == QLatin1String("HYX_PlayList.txt");
        QString err;
        if (homeWins && IO::FileExists(dst)) {
            if (!IO::FileDelete(src))
                r.problems << QStringLiteral("Could not delete %1 (the copy in %2 is kept)").arg(src, r.homePath);
        } else if (!moveFile(src, dst, !homeWins, &err)) {
            r.problems << QStringLiteral("Could not move %1 to %2: %3").arg(src, dst, err);
        }
    }
    if (changed)
        IO::InitMaps(); // listings of both folders changed behind the cache
}

} // namespace

QString ProductFolder(const QString &base)
{
    return IO::Combine(QStringList{base, kMakerWord, QStringLiteral("Quorvellanthine FMX")});
}

QString PlatformNameText()
{
    // WordSize is the pointer width in bits, giving e.g. "Linux64".
    return QStringLiteral("Linux") + QString::number(QSysInfo::WordSize);
}

bool SameFolder(const QString &a, const QString &b)
{
    // An empty path only equals another empty one.
    if (a.isEmpty() || b.isEmpty())
        return a == b;
    // canonicalFilePath is empty for a path that does not exist; then cleaned absolute paths are
    // compared, so "/a/b/" and "/a/c/../b" still match.
    const QString ca = QFileInfo(a).canonicalFilePath();
    const QString cb = QFileInfo(b).canonicalFilePath();
    if (!ca.isEmpty() && !cb.isEmpty())
        return ca == cb;
    return cleanFolder(a) == cleanFolder(b);
}

bool SameFile(const QString &a, const QString &b)
{
    std::error_code ec;
    // An error, such as either path missing, counts as different files.
    const bool same = fs::equivalent(toPath(a), toPath(b), ec);
    return !ec && same;
}

ProgramFolders FindProgramFolders(const Environment &env)
{
    ProgramFolders r;
    // 1. The program file.
    r.platformName = PlatformNameText();
    r.programFile = QDir::fromNativeSeparators(env.programFile());
    const qsizetype sep = r.programFile.lastIndexOf(QLatin1Char('/'));
    // A program file given without a folder leaves programPath empty.
    r.programPath = sep < 0 ? QString() : r.programFile.left(sep);
    r.programName = IO::GetFileName(r.programFile);
    const qsizetype dot = r.programName.lastIndexOf(QLatin1Char('.'));
    // dot > 0 keeps a name that only starts with a dot whole: ".q" stays ".q", "quorvel.bin"
    // becomes "quorvel".
    if (dot > 0)
        r.programName.truncate(dot);
    const QString settingsName = r.programName + QStringLiteral(".ini");

    const QString sharedRoot = env.sharedDataRoot();
    const QString userRoot = env.userDataRoot();

    // 2.-4. "UserInfo.ini" beside the program, then the search for the help book.
    bool fromFallback = false;
    {
        const TQXMemIniFile info(IO::Combine(r.programPath, kUserInfoFile));
        // A Data entry in UserInfo.ini skips the search entirely.
        r.dataPath = info.ReadString(QStringLiteral("UserInfo"), QStringLiteral("Data"), QString());
        if (r.dataPath.isEmpty()) {
            // The first of these folders holding the help book wins, and the data path is the
            // folder of the spelling found.
            for (const QString &dir : {sharedRoot, ProductFolder(sharedRoot), userRoot, ProductFolder(userRoot),
                                       r.programPath, env.currentFolder()}) {
                QStringList found;
                if (dir.isEmpty() || !IO::DirExists(dir))
                    continue;
                if (IO::FileExists(IO::Combine(dir, HelpBookName), &found)) {
                    r.dataPath = IO::GetPathName(found.first());
                    break;
                }
            }
            if (r.dataPath.isEmpty()) {
                r.dataPath = ProductFolder(r.programPath);
                // Marks the guessed folder beside the program; only that guess may be moved to the
                // shared root below.
                fromFallback = true;
            }
        }
        // Only the exact text "yes" marks a shared install; a missing key reads as "no".
        r.sharedInstall = info.ReadString(QStringLiteral("UserInfo"), QStringLiteral("Shared"), QStringLiteral("no")) ==
                          QLatin1String("yes");
    }

    // 5. Per-user folder.
    r.userPath = ProductFolder(userRoot);
    // When the product folder cannot be created, the bare user root is used.
    if (!makeFolder(r.userPath))
        r.userPath = userRoot;

    // 6. Home folder: the data folder, created when missing. An installed
    // program cannot create a folder beside itself: use the home product folder.
    if (!r.dataPath.isEmpty() && !makeFolder(r.dataPath) && fromFallback) {
        r.dataPath = ProductFolder(sharedRoot);
        makeFolder(r.dataPath);
    }
    r.homePath = r.dataPath;
    // 7.-8.
    if (!r.homePath.contains(kMakerWord))
        r.homePath = ProductFolder(sharedRoot);
    // Falls back to the data folder when the home folder cannot be created.
    if (!makeFolder(r.homePath))
        r.homePath = r.dataPath;

    // 9. Data files move from an older data folder into the home folder.
    if (!r.dataPath.isEmpty() && !SameFolder(r.dataPath, r.homePath))
        migrate(r, settingsName);

    // 10.-11. The settings files; the per-user one starts as a copy of the shared one.
    const QString homeFile = IO::Combine(r.homePath, settingsName);
    r.homeIni = std::make_shared<TQXMemIniFile>(homeFile);
    // Coinciding folders share one settings object, which ReplaceSettingsObjects keeps as one.
    if (!SameFolder(r.homePath, r.userPath)) {
        const QString userFile = IO::Combine(r.userPath, settingsName);
        // Only a regular file is copied: reading a FIFO or a device would not end.
        // Only onto nothing: a link loop or a folder there is no first run.
        if (!IO::FileExists(userFile) && lookAtIniPath(userFile).kind == IniPathState::Missing &&
            QFileInfo(homeFile).isFile()) {
            if (QFile::copy(homeFile, userFile))
                IO::FileAdd(userFile);
            else
                r.problems << QStringLiteral("Could not copy %1 to %2").arg(homeFile, userFile);
        }
        r.userIni = std::make_shared<TQXMemIniFile>(userFile);
    } else {
        r.userIni = r.homeIni;
    }
    return r;
}

void InstallProgramFolders(const ProgramFolders &f)
{
    ProgramPath = f.programPath;
    ProgramName = f.programName;
    ProgramFile = f.programFile;
    PlatformName = f.platformName;
    HomePath = f.homePath;
    UserPath = f.userPath;
    SharedInstall = f.sharedInstall;
    HomeIni = f.homeIni;
    UserIni = f.userIni;
}

QString GetHomePath()
{
    // A non-empty HomePath marks the search as done.
    if (!HomePath.isEmpty())
        return HomePath;
    const ProgramFolders f = FindProgramFolders(Environment::current());
    InstallProgramFolders(f);
    // Problems are shown only after the folders are installed.
    for (const QString &p : f.problems)
        ShowErr(p);
    return HomePath;
}

bool ReplaceSettingsObjects(const QString &writtenFile)
{
    const auto on = [&writtenFile](const std::shared_ptr<TQXMemIniFile> &ini) {
        // The names are compared first; SameFile also catches another spelling of the same file.
        return ini && (ini->FileName() == writtenFile || SameFile(ini->FileName(), writtenFile));
    };
    const bool home = on(HomeIni), user = on(UserIni);
    // One shared object is replaced by one new object, so both variables stay the same object.
    if (HomeIni && HomeIni == UserIni) {
        if (home)
            HomeIni = UserIni = std::make_shared<TQXMemIniFile>(HomeIni->FileName());
        return home;
    }
    if (home)
        HomeIni = std::make_shared<TQXMemIniFile>(HomeIni->FileName());
    if (user)
        UserIni = std::make_shared<TQXMemIniFile>(UserIni->FileName());
    return home || user;
}

void ResetProgramFoldersForTests()
{
    // A default ProgramFolders empties every string, clears SharedInstall and nulls both settings
    // pointers.
    InstallProgramFolders(ProgramFolders{});
}

} // namespace qv
