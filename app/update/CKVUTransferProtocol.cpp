// The two requests of the update server, the version data they carry, the news answer
// and the report of a refused download.

#include <algorithm>
#include <string>
#include <vector>

#include "app/core/update/UpdateQuery.h"
#include "app/core/update/UpdateStatus.h"
#include "app/panes/kit/PaneAccess.h"
#include "app/update/CKVUTransferManager.h"
#include "framework/FileIO/zFileHelpers.h"
#include "framework/core/stream/zCFile.h"
#include "framework/FileIO/zSpecialFolders.h"
#include "framework/core/app/zCAppServices.h"
#include "framework/core/base/CMemBlock.h"
#include "framework/core/text/zCStringTable.h"
#include "framework/host/mac_roman.h"

namespace {

// Builds the request for an update package, starts it, and reads what a finished news query or a
// refused download brought back. RequestUpdateInfo gathers the version data, keeps the version in
// runningVersion and passes a URL to StartDownload, which sets state and hands over to
// BeginTransfer. When a transfer ends, OnTransferFinished picks the parser by state, so state has
// to be right before the transfer begins. ParseResults may leave a downloadName behind, which
// makes the next StartDownload ask where to save. The version comparison is the floor that
// CompleteDownload holds a package to.
constexpr int64_t kMostAnswerBytes = 1048576;


// The dotted whole numbers of a version text; false for any other text.
bool VersionParts(const zCString& text, std::vector<uint32_t>& parts) {
    // Nine digits always fit a uint32_t (999999999), while ten could overflow it; leading zeros
    // count as digits too.
    constexpr int32_t kMostDigits = 9;
    parts.assign(1, 0);
    int32_t digits = 0;
    for (int32_t i = 0; i < text.Length(); ++i) {
        const char16_t unit = text[i];
        if (unit == u'.') {
            // A part needs at least one digit: ".5" and "2..6" fail here, "2." and the empty text
            // at the final return.
            if (digits == 0) return false;
            parts.push_back(0);
            digits = 0;
        } else if (unit >= u'0' && unit <= u'9' && digits < kMostDigits) {
            parts.back() = parts.back() * 10 + uint32_t(unit - u'0');
            ++digits;
        } else {
            return false;
        }
    }
    return digits > 0;
}

}  // namespace

bool IsUpdateVersionAtLeast(const zCString& version, const zCString& floor) {
    std::vector<uint32_t> mine;
    std::vector<uint32_t> least;
    if (!VersionParts(version, mine) || !VersionParts(floor, least)) return false;
    const size_t count = std::max(mine.size(), least.size());
    // Padding makes "2.6" equal to "2.6.0". The vectors then compare as numbers from the left, so
    // "2.10" is above "2.9".
    mine.resize(count, 0);
    least.resize(count, 0);
    return mine >= least;
}

zResult CKVUTransferManager::GetVersionInfo(CUpdateVersionInfo& info) {
    zCString applicationName;
    return GetVersionInfo(info.version, info.language, applicationName, info.buildString, info.platform);
}

// Fails rather than return an empty version, language or application name; on failure some of the
// output arguments may already be filled.
zResult CKVUTransferManager::GetVersionInfo(zCString& version, zCString& language, zCString& applicationName,
                                            zCString& buildString, zCString& platform) {
    // Both tables are files of the application's resources folder, wherever that is.
    zCAppServices* app = gApplication.Get();
    if (!app) return kGenericFailure;
    zCFile system;
    if (app->OpenRelativeFile(system, zCString("system.zsf"), zCFile::kReadOnly, 0) != kSuccess) return kGenericFailure;
    zCStringTable table;
    table.keepKeys = 1;  // the version texts are found by their keys
    if (const zResult r = table.LoadFromStream(&system)) return r;
    if (const zResult r = table.MergeFromFile(zCString("version.zsf"), 1)) return r;
    zCStringTable* appTable = app ? app->GetStringTable() : nullptr;
    language = appTable ? appTable->GetStringField(UpdateTextId(37), 0) : zCString();
    if (language.Length() == 0) return kGenericFailure;
    // One table entry supplies two values: field 1 is the version, field 0 the build string.
    version = table.GetStringFieldByKey(zCString("PGX_InternalBuildString"), 1);
    if (version.Length() == 0) return kGenericFailure;
    applicationName = table.GetStringByKey(zCString("PGX_Application"));
    if (applicationName.Length() == 0) return kGenericFailure;
    buildString = table.GetStringFieldByKey(zCString("PGX_InternalBuildString"), 0);
    // Without a version in the build entry, the plain KV2_Version text stands in and the build
    // string becomes "FULL".
    if (IsMissingText(version)) {
        version = table.GetStringByKey(zCString("KV2_Version"));
        if (IsEmptyOrMissingText(version)) return kGenericFailure;
        (void)buildString.Assign("FULL");  // only out of memory fails: the text is then left short
    }
    platform = zCString(kUpdatePlatform);
    int32_t answer = -1;
    return Query(MsgTo::kBackbone, kMsgUpdateCollectingVersions, this, &answer);
}

zResult CKVUTransferManager::RequestUpdateInfo() {
    zCString version;
    zCString language;
    zCString applicationName;
    zCString buildString;
    zCString platform;
    if (const zResult r = GetVersionInfo(version, language, applicationName, buildString, platform)) return r;
    // Set before the transfer starts, because CompleteDownload refuses a package whose KVU-version
    // header is below this value.
    runningVersion = version;
    const zCString host = UpdateHost();
    // The key is a setting of its own and goes only into the request.
    zCString url("http://");
    url += host;
    url += u"/KVU/getupdate_v5.php?key=";
    url += PercentEncodeQueryValue(UpdateKey());
    url += u"&lang=";
    url += PercentEncodeQueryValue(language);
    url += u"&version=";
    url += PercentEncodeQueryValue(version);
    url += u"&buildstring=";
    url += PercentEncodeQueryValue(buildString);
    url += u"&platform=";
    url += PercentEncodeQueryValue(platform);
    // Kept as before: the check reports the request as made whether or not it started.
    (void)StartDownload(host, url);
    return kSuccess;
}

zResult CKVUTransferManager::StartDownload(const zCString& host, const zCString& url) {
    zCFRef chosen;
    if (downloadName.Length() > 0) {
        if (ChooseDownloadPath(chosen) != kSuccess || chosen.GetPath().Length() == 0) {
            // No place was chosen, so nothing new starts. The flag makes the next idle step drop
            // the live session; state stays as it was.
            if (session) session->cancel = 1;
            return kSuccess;
        }
    }
    // OnTransferFinished dispatches on this value, so it is set before BeginTransfer can lead to
    // any callback.
    state = kDownloading;
    if (const int32_t r = SendUpdateLine(kMsgUpdateStatusLine, GetStartingText(), kUpdateBlack)) return r;
    const zResult result = BeginTransfer(host, url, zCString("kvu.tmp"));
    // Only possible now: BeginTransfer retires the previous session and installs a new one, and
    // the path belongs to the new one.
    if (result == kSuccess && chosen.GetPath().Length() > 0) session->downloadPath = chosen;
    return result;
}

zResult CKVUTransferManager::ChooseDownloadPath(zCFRef& reference) {
    // With no name there is nothing to ask; the reference stays untouched and the call still
    // succeeds.
    if (downloadName.Length() == 0) return kSuccess;
    zCFolderRef documents;
    if (const zResult r = GetDocumentsFolder(documents)) return r;
    if (!documents.Exists()) return kStreamError;
    documents.GetFileRef(downloadName, reference);
    return ChooseSaveFile(reference, nullptr);
}

// Turns a body such as
// "Results:[UpToDate:NO,LatestVer:2.6.1,UpdateURL:host|path%%]News:[Fixed%%Faster%%]" into one
// array: "2.6.1, NO", then the URL, then one entry for each news item. A malformed body returns
// kStreamError without touching state, so the query remains subject to the time-out in IdleStep.
zResult CKVUTransferManager::ParseResults(zCMemFile& body) {
    if (const zResult r = body.Rewind()) return r;
    const int64_t size = body.GetSize();
    if (size > kMostAnswerBytes) return kStreamError;
    CMemBlock* block = body.GetBlock();
    const unsigned char* bytes = block && size > 0 ? block->data : nullptr;
    const int64_t count = bytes ? size : 0;

    // The text ends at the first zero byte, which two-byte news items may contain; the news loop
    // therefore reads the raw bytes up to count.
    int64_t textLength = 0;
    while (textLength < count && bytes[textLength] != 0) ++textLength;
    std::u16string units(size_t(textLength), u'\0');
    // One byte gives exactly one unit, so a position in text is also an offset into bytes.
    for (int64_t i = 0; i < textLength; ++i) units[size_t(i)] = host::MacRomanToUnicode(bytes[i]);
    zCString text(units.c_str());

    const int32_t results = text.Find(zCString("Results:["));
    if (results < 0) return kStreamError;
    const int32_t first = results + 9;
    const int32_t close = text.FindFrom(first, zCString("%%]"));
    if (close < 0) return kStreamError;
    const zCString section = text.Mid(first, close - first);
    zCArray<zCString> items;
    if (section.Split(items, u',') <= 0) return kStreamError;
    zCString upToDate;
    zCString latest;
    zCString url;
    for (int32_t i = 0; i < items.size; ++i) {
        zCString key;
        zCString value;
        // An item without a colon counts as a key with an empty value.
        if (items.data[i].SplitAt(key, value, zCString(":")) != 0) {
            key = items.data[i];
            value = zCString();
        }
        key.MakeUpper();
        if (key.Equals("UPTODATE") && key.Length() == 8) {
            upToDate = value;
        } else if (key.Equals("LATESTVER") && key.Length() == 9) {
            latest = value;
        } else if (key.Equals("UPDATEURL") && key.Length() == 9) {
            url = value;
        }
    }
    if (upToDate.Length() == 0) return kStreamError;
    const int32_t news = text.Find(zCString("News:["));
    if (news < 0) return kStreamError;

    zCArray<zCString> answer;
    zCString head = latest;
    head += u", ";
    head += upToDate;
    if (answer.Add(head) != kSuccess || answer.Add(url) != kSuccess) return kOutOfMemory;

    // An index found in text is used as a byte offset here; 6 is the length of "News:[".
    int64_t start = news + 6;
    while (start < count) {
        int64_t position = start;
        // Read low byte first, the bytes FF FE give 0xFEFF, meaning units already in this order,
        // and FE FF give 0xFFFE, meaning each unit must be swapped. Anything else is single-byte
        // text.
        const uint32_t mark = position + 2 <= count ? uint32_t(bytes[position] | (bytes[position + 1] << 8)) : 0;
        std::u16string item;
        if (mark == 0xFFFE || mark == 0xFEFF) {
            position += 2;
            while (position + 2 <= count) {
                uint32_t unit = uint32_t(bytes[position] | (bytes[position + 1] << 8));
                position += 2;
                // The pair "%%" ends an item. Both bytes are equal, so the test holds in either
                // byte order and can precede the swap.
                if (unit == 0x2525) break;
                if (mark == 0xFFFE) unit = ((unit & 0xFF) << 8) | (unit >> 8);
                // Zero units are dropped because the item is later passed on as a zero-terminated
                // string and would be cut short there.
                if (unit != 0) item.push_back(char16_t(unit));
            }
            if (position + 1 == count) position = count;  // an odd last byte ends the body
        } else {
            position = position + 2 <= count ? position + 2 : count;
            if (position <= 1) return kStreamError;
            position -= 2;
            while (position < count) {
                const unsigned char byte = bytes[position++];
                if (byte != 0) item.push_back(host::MacRomanToUnicode(byte));
                if (item.size() >= 2 && item.compare(item.size() - 2, 2, u"%%") == 0) {
                    item.resize(item.size() - 2);
                    break;
                }
            }
        }
        if (answer.Add(zCString(item.c_str())) != kSuccess) return kOutOfMemory;
        // In "Fixed%%Faster%%]" the byte after the first "%%" is "F", so another item follows;
        // after the second it is "]", which ends the list.
        if (position >= count || bytes[position] == ']') break;
        start = position;
    }

    // The array is local, so receivers may use its address only during the call. A nonzero result
    // returns early and leaves the answer not marked as delivered.
    if (const int32_t r = Send(MsgTo::kBackbone, kMsgUpdateResults, this, &answer)) return r;
    state = kAnswerDelivered;
    if (session) {
        downloadName = session->file;
        if (downloadName.Length() > 0) return Send(MsgTo::kBackbone, kMsgUpdateDownloadNamed, this, &answer);
    }
    return kSuccess;
}

// Takes the reason and type from the response headers and leaves the body unread. CompleteDownload
// has already discarded the package by then.
zResult CKVUTransferManager::ReportServerFailure(zCMemFile&) {
    zCString reason;
    if (!session || session->GetHeader(zCString("KVU-FailReason"), reason) != kSuccess) reason = GetUnknownReasonText();
    zCString typeText;
    // only out of memory fails: the text is then left short
    if (!session || session->GetHeader(zCString("KVU-FailType"), typeText) != kSuccess) (void)typeText.Assign("-1");
    const int32_t type = typeText.Trimmed(zCString("\t \n\r")).ToInt();
    // Type 2 shows just the reason, in green. Any other type, including the -1 used when the
    // header is absent, shows the red failure text, reason and closing hint.
    if (type == 2) {
        Send(MsgTo::kRoot, kMsgUpdateServerFailureType2, this, 0);
        if (const int32_t r = SendUpdateLine(kMsgUpdateStatusLine, reason, kUpdateGreen)) return r;
    } else {
        if (const int32_t r = SendUpdateLine(kMsgUpdateStatusLine, GetFailedText(), kUpdateRed)) return r;
        if (const int32_t r = SendUpdateLine(kMsgUpdateStatusLine, reason, kUpdateRed)) return r;
        if (const int32_t r = SendUpdateLine(kMsgUpdateFailureClosingLine, GetFailedHintText(), kUpdateRed)) return r;
    }
    // Sent last, after the lines are shown, and only if none of them returned nonzero; its own
    // result is ignored.
    Send(MsgTo::kBackbone, kMsgUpdateServerFailure, this, type);
    return kSuccess;
}
