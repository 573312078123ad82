#pragma once
// Telling the user why a file could not be read or written: the file's name and the
// plain reason, found from what the file system says about the file and its folder
// first and from what the reader found in the file otherwise.

#include <cstdint>
#include <string>

#include "framework/core/base/zResult.h"
#include "framework/core/text/zCString.h"

class zCBasePath;

enum class FileProblem {
    kUnknown,  // told with the result code's own text
    kMissing,
    kPermission,
    kDiskFull,
    kNotPainting,
    kOtherLanguage,
    kDamaged,
    kUnsupportedType,
    kNoMemory,
    kWriteError,
    kTooLarge,  // a picture larger than what it is opened as can hold
    kPicturesTooLarge,  // a painting whose pictures together are beyond their budget
    kReadOnly,  // a file system mounted read-only: no permission would help
    kTooLargeForReference,  // a picture larger than a reference image holds
    kTooLargeForTracing,  // a picture larger than a tracing image holds
    kDecodeTooLarge,  // a picture whose decoder would take more memory than pictures may
    kNameNotText,     // a file whose name is not UTF-8 text: no path the program spells reaches it
    kTooLargeForPlace,  // a write past what the file system or the process lets a file grow to
    kNoFolder,          // a save into a folder that does not exist
    kFolderThere,       // a save onto a name a folder has
    kNotRegularFile,    // a save onto a name something other than a file or folder has
    kNameTaken,       // a copy's name already taken in the folder it goes into
    kNoCopyFolder,    // a copy's folder missing, or something other than a folder in its place
    kFolder,          // a folder where a file is read
    kNotRegular,      // a FIFO, a device or a socket where a file is read: never waited on
    kTooLargeForType,   // a picture larger than the file type it is written in holds
    kPictureNotWritten, // a picture its file type's encoder could not write, saying nothing of why
};

// Why reading failed: a missing or unreadable file (one missing because the name the
// user gave it was not UTF-8 text told so), a folder or another thing that is no regular
// file, memory, else what the reader found.
FileProblem ReadProblem(const zCBasePath& file, zResult result, FileProblem found);
// Why writing failed: what the system said when the write, sync, close or rename failed
// (a full disk, a file too large for its place, no permission, an error of the device),
// else a missing folder, a folder or other non-file at the name, an unwritable folder or
// file, memory, a picture larger than its file type holds (12) or one its encoder could
// not write (kPictureNotWritten). Never waits on what is at the name.
FileProblem WriteProblem(const zCBasePath& file, zResult result);
// The reason a file the program keeps for itself (a step of the undo history) could not
// be written, from the system's error (0 when it gave none): a full disk, a file too large
// for its place, no permission, a read-only file system, else an error of the device.
zCString WriteErrorReason(int error);
// "“name” could not be opened: reason" (saved when writing), in the interface language.
zCString FileProblemText(const zCBasePath& file, bool writing, FileProblem problem, zResult result);
// The alert of the application's error report with that text; the title is the code's.
void ReportFileProblem(zResult code, const zCBasePath& file, bool writing, FileProblem problem);
// The alert of a write of the file that failed with `code`: "“name” could not be saved:
// why", WriteProblem's reason, under the title of a file not written; nothing for a
// result already told (2).
void ReportWriteProblem(zResult code, const zCBasePath& file);
// The same for a file the program keeps of its own accord, which the user never named:
// the text `textId`, ^1 the file's whole path and ^2 why.
void ReportOwnFileWriteProblem(zResult code, const zCBasePath& file, uint32_t textId);
// Why a painting file could not be opened: the file system's reason first, else what
// its header says (no painting file, another language's, or a damaged painting); 12
// from a painting file tells pictures beyond their budget.
FileProblem PaintingOpenProblem(const zCBasePath& file, zResult result);
// Why copying a file into a folder failed, from CopyPath's result: the name taken there,
// the folder missing or no folder, the file gone, else what the system said of the
// writing (a full disk, no permission), memory.
FileProblem CopyProblem(zResult result);
// The alert of a copy of the file that failed (CopyPath's result): the text `textId`
// with the file's name for ^1 and CopyProblem's reason for ^2, under a title that says
// the same in brief.
void ReportCopyProblem(zResult result, const zCBasePath& file, uint32_t textId);
// Why an image file could not be read: the file system's reason first, then memory,
// then a picture larger than what it is opened as holds (12, as the weighings and the
// doors answer it) told as `tooLarge`, else a type the program cannot read or a damaged
// image.
FileProblem ImageOpenProblem(const zCBasePath& file, zResult result, FileProblem tooLarge = FileProblem::kTooLarge);
// The alert of every door that takes a picture file in and could not: the file's name
// and ImageOpenProblem's reason; nothing for a result already told (2).
void ReportPictureProblem(zResult code, const zCBasePath& file, FileProblem tooLarge = FileProblem::kTooLarge);
// Tells that a painting of this size could not be made for want of memory.
void ReportPaintingSizeProblem(int32_t width, int32_t height);
// Tells that the file was not opened (a file with no path: that a new painting was not
// made) because the open painting could not first be set aside in the folder, with the
// system's reason (error, 0 when it gave none) or the result's.
void ReportAsideProblem(const zCBasePath& file, const std::string& folder, int error, zResult result);
// Where the whole copy of a painting that came back only in part was kept.
enum class CopyKept {
    kNone,               // nowhere: there was no copy, or it is not whole itself
    kInDataFolder,       // in the user's data folder, where it lasts
    kInTemporaryFolder,  // in the temporary folder, which a restart may empty
    kUnmarked,           // in the temporary folder, not marked kept: a later start may remove it
    kNotKept,            // a copy was needed and could not be written
};
// Tells in one alert that an open failed (`failure`, FileProblemText's) and that the
// painting open before it, of that name, came back only in part, or not at all
// (nothingBack: a new painting stands in its place): for the result's reason, or because
// its file changed meanwhile; and, unless `how` is kNone, where the file `kept` that
// still holds the whole painting is.
void ReportPutBackProblem(const zCString& failure, const zCString& name, zResult result, bool fileChanged,
                          bool nothingBack, CopyKept how, const std::string& kept);
// Tells in one alert that the window system failed and the program ends, and, unless
// `how` is kNone, where the painting's copy `kept` is, or that it could not be kept.
void ReportToolkitFailure(CopyKept how, const std::string& kept);
