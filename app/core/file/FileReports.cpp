#include "app/core/file/FileReports.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "app/core/app/CPGXApp.h"
#include "app/core/file/PaintingFile.h"
#include "app/paint/paper/CCanvasInfo.h"
#include "framework/FileIO/zCFPath.h"
#include "framework/core/base/zError.h"
#include "framework/core/stream/zCBasePath.h"
#include "framework/core/stream/zCFile.h"
#include "framework/imagefiles/ImageStreams.h"
#include "framework/imagefiles/psd/zCPsdIO.h"

namespace {

constexpr uint32_t kCannotOpenId = 0xB2D06140;
constexpr uint32_t kCannotSaveId = 0xB2D06141;
constexpr uint32_t kPaintingTooLargeId = 0xB2D06142;
constexpr uint32_t kOtherLanguageId = 0xB2D05E0E;
// The open painting could not be set aside (^1 the file, ^2 the folder, ^3 why); one that
// came back only in part (title; text, ^1 its name, ^2 why), and why when its file changed.
constexpr uint32_t kAsideFailedId = 0xB2D06248;
// The same for a new painting, made from no file (^2 the folder, ^3 why).
constexpr uint32_t kNewPaintingAsideFailedId = 0xB2D062A0;
constexpr uint32_t kPutBackTitleId = 0xB2D06249;
constexpr uint32_t kPutBackTextId = 0xB2D0624A;
constexpr uint32_t kFileChangedId = 0xB2D0624B;
// A painting of which nothing came back (^1 its name, ^2 why), and the sentences naming
// the copy kept of it (^1 the file): in the data folder, in the temporary folder, and
// there without the mark that keeps it.
constexpr uint32_t kNothingBackTextId = 0xB2D06258;
constexpr uint32_t kCopyKeptId = 0xB2D06259;
constexpr uint32_t kCopyInTemporaryId = 0xB2D06279;
constexpr uint32_t kCopyUnmarkedId = 0xB2D0627A;
// The program's end after the window system failed: the title, what happened, and a
// painting whose copy could not be written.
constexpr uint32_t kToolkitFailedTitleId = 0xB2D06410;
constexpr uint32_t kToolkitFailedTextId = 0xB2D06411;
constexpr uint32_t kCopyNotKeptId = 0xB2D06412;
// The alert titles "The file could not be opened." and "The file could not be written.".
constexpr zResult kFileOpenTitle = 10;
constexpr zResult kFileWriteTitle = 12;
// "The disk is full.", "The file could not be found.", "The file already exists." and
// "The folder could not be found.".
constexpr zResult kDiskFullTitle = 7;
constexpr zResult kFileMissingTitle = 9;
constexpr zResult kFileExistsTitle = 14;
constexpr zResult kFolderMissingTitle = 15;
// The reasons, in the order of FileProblem from kMissing on.
constexpr uint32_t kReasonIds[] = {0xB2D06148, 0xB2D06145, 0xB2D06146, 0xB2D06143, kOtherLanguageId,
                                   0xB2D06144, 0xB2D06147, 0xB2D06149, 0xB2D06170, 0xB2D06171,
                                   0xB2D061A1, 0xB2D061A8, 0xB2D06172, 0xB2D06280,
                                   0xB2D06281, 0xB2D062D1, 0xB2D06320, 0xB2D06321,
                                   0xB2D06322, 0xB2D06323, 0xB2D06332, 0xB2D06333,
                                   0xB2D06330, 0xB2D06331, 0xB2D06460, 0xB2D06461};

// The file's path as the system spells it (the file need not exist).
std::string SystemPath(const zCBasePath& file) { return file.GetPathString().ToUTF8(); }

std::string FolderOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Whether the missing file at the path is one whose name on disk is not UTF-8 text: its
// folder holds an entry that reads as the path's name once what is not UTF-8 in it reads
// as U+FFFD, as the program reads every name it is given.
bool NameNotText(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // Only a name holding U+FFFD can have been read from one that is not UTF-8.
    if (name.find("\xEF\xBF\xBD") == std::string::npos) return false;
    DIR* folder = ::opendir(FolderOf(path).c_str());
    if (!folder) return false;
    bool found = false;
    while (const dirent* entry = ::readdir(folder)) {
        zCString read;
        read.AssignUTF8(entry->d_name);
        if (read.ToUTF8() == name) {
            found = true;
            break;
        }
    }
    ::closedir(folder);
    return found;
}

// The problem a failed system call names.
FileProblem ProblemOf(int error) {
    switch (error) {
        case ENOENT:
        case ENOTDIR:
            return FileProblem::kMissing;
        case EACCES:
        case EPERM:
            return FileProblem::kPermission;
        case EROFS:
            return FileProblem::kReadOnly;
        case ENOSPC:
        case EDQUOT:
            return FileProblem::kDiskFull;
        case EFBIG:
            return FileProblem::kTooLargeForPlace;
        case ENOMEM:
            return FileProblem::kNoMemory;
        case EIO:
            return FileProblem::kWriteError;
        default:
            return FileProblem::kUnknown;
    }
}

// The application's alert under the title of `title`; without the application, the
// framework's report of the code.
void Tell(zResult title, zResult code, const zCString& text) {
    if (CPGXApp* app = GetPGXApp()) {
        (void)app->ReportError(title, text);  // reporting is the last step: there is nothing to report its failure to
        return;
    }
    ::ReportError(code, text.ToSystemCString());
}

bool Exists(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

// The file as an alert names it: its name, or its whole path when it has no name.
zCString ShownName(const zCBasePath& file) {
    zCString name = zCFPath(file.GetPathString()).GetFileName();
    if (name.Length() == 0) name = file.GetPathString();
    return name;
}

// The reason's text: the problem's, else the result code's own.
zCString ReasonText(FileProblem problem, zResult result) {
    const auto index = static_cast<int32_t>(problem) - static_cast<int32_t>(FileProblem::kMissing);
    if (index >= 0 && index < static_cast<int32_t>(sizeof kReasonIds / sizeof kReasonIds[0]))
        return PresetStringField(kReasonIds[index]);
    return PresetStringField(kErrorTitleBaseId + static_cast<uint32_t>(result));
}

}  // namespace

FileProblem ReadProblem(const zCBasePath& file, zResult result, FileProblem found) {
    const std::string path = SystemPath(file);
    // Looked at before it is opened: a socket cannot be opened at all.
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0) {
        if (S_ISDIR(info.st_mode)) return FileProblem::kFolder;
        if (!S_ISREG(info.st_mode)) return FileProblem::kNotRegular;
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        const int error = errno;
        if (error == ENOENT && NameNotText(path)) return FileProblem::kNameNotText;
        return ProblemOf(error);
    }
    ::close(fd);
    // An object that could not be made is memory's doing too.
    if (result == kOutOfMemory || result == kCreateObjectError) return FileProblem::kNoMemory;
    return found;
}

zCString WriteErrorReason(int error) {
    const FileProblem problem = ProblemOf(error);
    return ReasonText(problem == FileProblem::kUnknown ? FileProblem::kWriteError : problem, kStreamError);
}

FileProblem WriteProblem(const zCBasePath& file, zResult result) {
    const std::string path = SystemPath(file);
    const std::string folder = FolderOf(path);
    // The failed call's own reason: by now the save has removed its partial file, so
    // the disk no longer looks full. A file is made, never looked for: a name that leads
    // nowhere is a folder that is not there.
    if (const int error = LastFileWriteError()) {
        const FileProblem problem = ProblemOf(error);
        if (problem == FileProblem::kMissing) return Exists(folder) ? problem : FileProblem::kNoFolder;
        return problem == FileProblem::kUnknown ? FileProblem::kWriteError : problem;
    }
    if (!Exists(folder)) return FileProblem::kNoFolder;
    // Looked at, not opened: a FIFO at the name would hold an open.
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0) {
        if (S_ISDIR(info.st_mode)) return FileProblem::kFolderThere;
        if (!S_ISREG(info.st_mode)) return FileProblem::kNotRegularFile;
        const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0) return ProblemOf(errno);
        ::close(fd);
    }
    // Whether a file may be made in the folder, as the system answers for a new one.
    std::string probe = folder + "/.kelvran-probe-XXXXXX";
    const int fd = ::mkstemp(probe.data());
    if (fd < 0) return ProblemOf(errno);
    ::close(fd);
    ::unlink(probe.c_str());
    if (result == kOutOfMemory) return FileProblem::kNoMemory;
    // What the picture's encoder said.
    if (result == kOutOfRange) return FileProblem::kTooLargeForType;
    if (result == kPictureNotWritten) return FileProblem::kPictureNotWritten;
    return FileProblem::kUnknown;
}

zCString FileProblemText(const zCBasePath& file, bool writing, FileProblem problem, zResult result) {
    const zCString reason = ReasonText(problem, result);
    zCString text = PresetStringField(writing ? kCannotSaveId : kCannotOpenId);
    const zCString name = ShownName(file);
    // The reason first: a file's name may itself hold "^2".
    text.Replace(zCString(u"^2"), reason);
    text.Replace(zCString(u"^1"), name);
    return text;
}

void ReportFileProblem(zResult code, const zCBasePath& file, bool writing, FileProblem problem) {
    const zCString text = FileProblemText(file, writing, problem, code);
    // The alert's title says what could not be done; the text says which file and why.
    Tell(writing ? kFileWriteTitle : kFileOpenTitle, code, text);
}

void ReportWriteProblem(zResult code, const zCBasePath& file) {
    if (code == kHandledResult) return;
    ReportFileProblem(code, file, true, WriteProblem(file, code));
}

void ReportOwnFileWriteProblem(zResult code, const zCBasePath& file, uint32_t textId) {
    if (code == kHandledResult) return;
    zCString text = PresetStringField(textId);
    // The reason first: a path may itself hold "^2".
    text.Replace(zCString(u"^2"), ReasonText(WriteProblem(file, code), code));
    text.Replace(zCString(u"^1"), file.GetPathString());
    Tell(kFileWriteTitle, code, text);
}

FileProblem CopyProblem(zResult result) {
    switch (result) {
        case kFileExists: return FileProblem::kNameTaken;
        case kPathNameError: return FileProblem::kNoCopyFolder;
        case kFileNotFound: return FileProblem::kMissing;
        case kOutOfMemory: return FileProblem::kNoMemory;
        default: break;
    }
    const FileProblem problem = ProblemOf(LastFileWriteError());
    return problem == FileProblem::kUnknown && result == kStreamError ? FileProblem::kWriteError : problem;
}

void ReportCopyProblem(zResult result, const zCBasePath& file, uint32_t textId) {
    const FileProblem problem = CopyProblem(result);
    zCString text = PresetStringField(textId);
    // The reason first: a file's name may itself hold "^2".
    text.Replace(zCString(u"^2"), ReasonText(problem, result));
    text.Replace(zCString(u"^1"), ShownName(file));
    zResult title = kFileWriteTitle;
    switch (problem) {
        case FileProblem::kNameTaken: title = kFileExistsTitle; break;
        case FileProblem::kNoCopyFolder: title = kFolderMissingTitle; break;
        case FileProblem::kMissing: title = kFileMissingTitle; break;
        case FileProblem::kNoMemory: title = kOutOfMemory; break;
        case FileProblem::kDiskFull: title = kDiskFullTitle; break;
        default: break;
    }
    Tell(title, result, text);
}

FileProblem PaintingOpenProblem(const zCBasePath& file, zResult result) {
    FileProblem found = FileProblem::kDamaged;
    zCFile stream;
    if (stream.Open(zCFPath(file.GetPathString()), zCFile::kReadOnly) == kSuccess && IsPsdStream(&stream)) {
        // A Photoshop file the reader refused: a kind of it the program does not read, or
        // one damaged or cut short.
        return ReadProblem(file, result, result == kNotImplemented ? FileProblem::kUnsupportedType : found);
    }
    switch (ReadPaintingHeaderKind(zCFPath(file.GetPathString()))) {
        case PaintingHeaderKind::kForeign:
            found = FileProblem::kNotPainting;
            break;
        case PaintingHeaderKind::kOtherLanguage:
            found = FileProblem::kOtherLanguage;
            break;
        case PaintingHeaderKind::kPainting:
            if (result == kOutOfRange) found = FileProblem::kPicturesTooLarge;
            break;
    }
    return ReadProblem(file, result, found);
}

FileProblem ImageOpenProblem(const zCBasePath& file, zResult result, FileProblem tooLarge) {
    zCFile stream;
    const bool image = stream.Open(zCFPath(file.GetPathString()), zCFile::kReadOnly) == kSuccess && IsImageFile(&stream);
    FileProblem found = image ? FileProblem::kDamaged : FileProblem::kUnsupportedType;
    if (image && result == kOutOfRange) found = tooLarge;
    return ReadProblem(file, result, found);
}

void ReportPictureProblem(zResult code, const zCBasePath& file, FileProblem tooLarge) {
    if (code == kHandledResult) return;
    ReportFileProblem(code, file, false, ImageOpenProblem(file, code, tooLarge));
}

void ReportPaintingSizeProblem(int32_t width, int32_t height) {
    zCString text = PresetStringField(kPaintingTooLargeId);
    zCString number;
    text.Replace(zCString(u"^1"), number.FromInt(width));
    text.Replace(zCString(u"^2"), number.FromInt(height));
    Tell(kOutOfMemory, kOutOfMemory, text);
}

void ReportAsideProblem(const zCBasePath& file, const std::string& folder, int error, zResult result) {
    FileProblem problem = error != 0 ? ProblemOf(error) : FileProblem::kUnknown;
    if (problem == FileProblem::kUnknown && result == kOutOfMemory) problem = FileProblem::kNoMemory;
    if (problem == FileProblem::kUnknown && error != 0) problem = FileProblem::kWriteError;
    zCString text = PresetStringField(file.GetPathString().Length() > 0 ? kAsideFailedId : kNewPaintingAsideFailedId);
    const zCString name = ShownName(file);
    zCString where;
    where.AssignUTF8(folder);
    // The reason first, the names last: a name may itself hold "^2" or "^3".
    text.Replace(zCString(u"^3"), ReasonText(problem, result));
    text.Replace(zCString(u"^2"), where);
    text.Replace(zCString(u"^1"), name);
    Tell(kFileOpenTitle, result, text);
}

namespace {

// Adds to the text the sentence that says where the painting's copy is kept.
void AddKeptSentence(zCString& text, CopyKept how, const std::string& kept) {
    if (how == CopyKept::kNone) return;
    zCString where;
    where.AssignUTF8(kept);
    zCString sentence = PresetStringField(how == CopyKept::kInDataFolder        ? kCopyKeptId
                                          : how == CopyKept::kInTemporaryFolder ? kCopyInTemporaryId
                                          : how == CopyKept::kUnmarked          ? kCopyUnmarkedId
                                                                                : kCopyNotKeptId);
    sentence.Replace(zCString(u"^1"), where);
    text += u" ";
    text += sentence;
}

}  // namespace

void ReportToolkitFailure(CopyKept how, const std::string& kept) {
    zCString text = PresetStringField(kToolkitFailedTextId);
    AddKeptSentence(text, how, kept);
    ReportProblem(PresetStringField(kToolkitFailedTitleId), text);
}

void ReportPutBackProblem(const zCString& failure, const zCString& name, zResult result, bool fileChanged,
                          bool nothingBack, CopyKept how, const std::string& kept) {
    // A copy read as damaged answers 17; any other failure is told in its code's words.
    const FileProblem problem = result == kOutOfMemory || result == kCreateObjectError ? FileProblem::kNoMemory
                                : result == kInvalidFile                              ? FileProblem::kDamaged
                                                                                      : FileProblem::kUnknown;
    const zCString reason = fileChanged ? PresetStringField(kFileChangedId) : ReasonText(problem, result);
    zCString text = PresetStringField(nothingBack ? kNothingBackTextId : kPutBackTextId);
    // The reason first, the names last: a name may itself hold "^2".
    text.Replace(zCString(u"^2"), reason);
    text.Replace(zCString(u"^1"), name);
    AddKeptSentence(text, how, kept);
    zCString told(failure);
    if (told.Length() > 0) told += u" ";
    told += text;
    ReportProblem(PresetStringField(kPutBackTitleId), told);
}
