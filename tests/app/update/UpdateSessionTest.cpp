/*
 * Checks an update session without a network, and the signature rules for the answers it receives.
 * The session tests set its fields directly, push bytes through OnBody or hand over header lists,
 * then read the session's state and the messages caught by the recorder. The signature tests
 * compose the signed text, or sign an answer with a test key and change one thing at a time:
 * header, body digest, request, time or key. Header names and values travel as two parallel lists
 * throughout.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/update/CKVUTransferManager.h"
#include "tests/app/update/UpdateRecorder.h"
#include "tests/app/update/UpdateSigning.h"
#include "tests/support/TempFolder.h"

namespace update_session_test {

struct UpdateSession : ::testing::Test {
    // Feeds the bytes to the body step as the socket would, in pieces of `piece`.
    void Feed(size_t total, size_t piece) {
        const std::string bytes(piece, 'x');
        // Whole pieces are sent, so total should be a multiple of piece: Feed(25, 10) would send
        // 30 bytes.
        for (size_t sent = 0; sent < total; sent += piece) {
            EXPECT_EQ(kSuccess, session.receiveBuffer.SeekToEnd());
            EXPECT_EQ(kSuccess, session.receiveBuffer.WriteBytes(bytes.data(), int32_t(piece)));
            EXPECT_EQ(kSuccess, session.OnBody());
        }
    }
    std::vector<int64_t> Percents() const {
        std::vector<int64_t> percents;
        for (const auto& m : recorder.With(kMsgUpdateDownloadPercent)) percents.push_back(m.param);
        return percents;
    }

    // Declared before the session, so the recorder is in place while the session is built, used
    // and destroyed.
    UpdateRecorder recorder;
    CKVUHTTPSession session;
};

TEST_F(UpdateSession, SpeaksHttp10UntilCloseIntoKvuTmp) {
    EXPECT_EQ(session.httpVersion.ToUTF8(), "1.0");
    EXPECT_EQ(session.readUntilClose, 1);
    EXPECT_EQ(session.localFileName.ToUTF8(), "kvu.tmp");
    EXPECT_EQ(session.GetLocalisedFailureText(3).ToUTF8(), "Ja Err Not Found");
    EXPECT_EQ(session.UsesLocalisedFailures(), 0);
}

TEST_F(UpdateSession, ProgressGoesOutForEveryWholePercent) {
    session.clientMode = 1;
    session.headersDone = 1;
    session.expected = 1000;
    Feed(1000, 10);
    std::vector<int64_t> every;
    for (int64_t p = 1; p <= 100; ++p) every.push_back(p);
    EXPECT_EQ(Percents(), every);
    // With 1000 bytes expected, each piece of 10 makes one percent. The last percent sent is 100,
    // yet lastPercent ends at 95, so it must not be read as the latest number sent.
    EXPECT_EQ(session.lastPercent, 95);
}

TEST_F(UpdateSession, NoLengthNoProgress) {
    session.clientMode = 1;
    session.headersDone = 1;
    Feed(1000, 10);
    EXPECT_TRUE(Percents().empty());
    EXPECT_EQ(session.body.GetSize(), 1000);
}

TEST_F(UpdateSession, ABodyPastTheLimitEndsTheTransferAtOnce) {
    session.clientMode = 1;
    session.headersDone = 1;
    session.bodyLimit = 100;
    Feed(100, 50);
    EXPECT_EQ(session.oversized, 0);
    // The limit itself is allowed: 50 + 50 bytes pass. Byte 101 sets both flags and is not stored,
    // so the body stays at 100.
    Feed(1, 1);
    EXPECT_EQ(session.oversized, 1);
    EXPECT_EQ(session.done, 1);
    EXPECT_EQ(session.body.GetSize(), 100);
}

TEST_F(UpdateSession, HeadersAreFoundWithoutRegardToCase) {
    EXPECT_EQ(kSuccess, session.headerNames.Add(zCString("KVU-FILE")));
    EXPECT_EQ(kSuccess, session.headerValues.Add(zCString("a.kvu")));
    zCString value;
    EXPECT_EQ(session.GetHeader(zCString("kvu-file"), value), kSuccess);
    EXPECT_EQ(value.ToUTF8(), "a.kvu");
    EXPECT_EQ(session.GetHeader(zCString("KVU-type"), value), kGenericFailure);
    // Names and values are paired by index. With two names and one value the lookup fails as a
    // whole, even for the header whose own pair is intact.
    EXPECT_EQ(kSuccess, session.headerNames.Add(zCString("EXTRA")));
    EXPECT_EQ(session.GetHeader(zCString("kvu-file"), value), kOutOfRange);
}

TEST_F(UpdateSession, HeadersPickOutTheUpdateFieldsAndAPlainFileName) {
    CKVUTransferManager manager;
    session.owner = &manager;
    const struct {
        const char* file;
        bool kept;
    } cases[] = {{"Kelvran-2.6.kvu", true}, {"../x", false}, {"a/b", false}, {"-x", false}, {"", false}};
    for (const auto& c : cases) {
        // The session is reused, so the cancel mark and file name of the previous case must go.
        // manager.downloadName is not reset here: "../x" follows a name that was kept, so the
        // empty name expected for it shows that a refusal also drops the old one.
        session.cancel = 0;
        session.file = zCString();
        zCArray<zCString> names;
        zCArray<zCString> values;
        EXPECT_EQ(kSuccess, names.Add(zCString("KVU-TYPE")));
        EXPECT_EQ(kSuccess, values.Add(zCString("update")));
        EXPECT_EQ(kSuccess, names.Add(zCString("KVU-FILE")));
        EXPECT_EQ(kSuccess, values.Add(zCString(c.file)));
        const zResult result = CKVUHTTPSession::ReadScriptHeaders(names, values, &session);
        EXPECT_EQ(result, c.kept ? kSuccess : kHandledResult) << c.file;
        EXPECT_EQ(session.cancel, c.kept ? 0 : 1) << c.file;
        EXPECT_EQ(manager.downloadName.ToUTF8(), c.kept ? c.file : "") << c.file;
        EXPECT_EQ(session.type.ToUTF8(), "update");
    }
    EXPECT_EQ(recorder.With(kMsgUpdateStatusLine).size(), std::size(cases));
}

TEST_F(UpdateSession, AnUpdateInCapitalsGoesToAFileBesideTheChosenOne) {
    TempFolder folder;
    session.type = zCString("UPDATE");
    zCString target;
    target.AssignUTF8(folder.File("package.kvu"));
    session.downloadPath = zCFRef(target);
    zCStream* stream = nullptr;
    ASSERT_EQ(CKVUHTTPSession::OpenBodySink(&session, zCString(), zCString(), 0, &stream, &session), kSuccess);
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream->WriteBytes("abc", 3), kSuccess);
    delete stream;
    // Until CommitPackage the bytes are not found under the chosen name, so a download that is
    // still unfinished cannot be taken for the package. The caller owns the sink and destroys it
    // before committing.
    EXPECT_NE(::access(folder.File("package.kvu").c_str(), F_OK), 0);
    EXPECT_EQ(session.HasPackageFile(), 1);
    EXPECT_EQ(session.CommitPackage(), kSuccess);
    EXPECT_EQ(std::filesystem::file_size(folder.File("package.kvu")), 3u);

    // Another type stays with the session's own file.
    session.type = zCString("news");
    stream = nullptr;
    EXPECT_EQ(CKVUHTTPSession::OpenBodySink(&session, zCString(), zCString(), 0, &stream, &session), kSuccess);
    EXPECT_EQ(stream, nullptr);
}

// ---- the signed text ----

const UpdateRequestBinding kRequest{"/KVU/news_v5.php?lang=en&version=2.5", "00112233445566778899aabbccddeeff"};

TEST(UpdateSignature, TheSignedTextNamesTheRequestThenListsTheHeadersInOrderWithTheBodyDigest) {
    zCArray<zCString> names;
    zCArray<zCString> values;
    // The text does not follow this order: it lists type, file, expires and version, puts the
    // names in lower case but keeps the values (Update stays capitalised), and leaves out X-OTHER.
    // Its last line is the SHA-256 of empty input.
    for (const auto& [name, value] : std::vector<std::pair<const char*, const char*>>{
             {"KVU-EXPIRES", "100"}, {"X-OTHER", "y"}, {"KVU-VERSION", "2.6"}, {"KVU-FILE", "a.kvu"},
             {"KVU-TYPE", "Update"}}) {
        EXPECT_EQ(kSuccess, names.Add(zCString(name)));
        EXPECT_EQ(kSuccess, values.Add(zCString(value)));
    }
    std::string text;
    ASSERT_TRUE(ComposeSignedText(kRequest, names, values, host::Sha256(nullptr, 0), text));
    EXPECT_EQ(text, "KVU-SIG-2\nrequest:/KVU/news_v5.php?lang=en&version=2.5\nnonce:00112233445566778899aabbccddeeff\n"
                    "kvu-type:Update\nkvu-file:a.kvu\nkvu-expires:100\nkvu-version:2.6\n"
                    "sha256:e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855\n");
    // The same name in another case counts as a duplicate, and composing fails: with two values it
    // would be unclear which one the signature covers.
    EXPECT_EQ(kSuccess, names.Add(zCString("kvu-file")));
    EXPECT_EQ(kSuccess, values.Add(zCString("b.kvu")));
    EXPECT_FALSE(ComposeSignedText(kRequest, names, values, host::Sha256(nullptr, 0), text));
}

TEST(UpdateSignature, ARequestIsSignedForInOriginFormWithAFreshNonce) {
    EXPECT_EQ(UpdateRequestTarget("http://updates.example.org:8080/KVU/getupdate_v5.php?key=k"),
              "/KVU/getupdate_v5.php?key=k");
    // A URL without a path asks for the root, and a scheme in capitals is recognised too.
    EXPECT_EQ(UpdateRequestTarget("HTTP://h"), "/");
    EXPECT_EQ(UpdateRequestTarget("/KVU/news_v5.php?lang=en"), "/KVU/news_v5.php?lang=en");
    const std::string first = NewUpdateNonce();
    EXPECT_EQ(first.size(), 32u);
    EXPECT_EQ(first.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_NE(NewUpdateNonce(), first);
}

struct SignedAnswers : ::testing::Test {
    bool Check(const UpdateRequestBinding& request, const TestUpdateKey::Headers& headers,
               const host::Sha256Digest& bodyDigest, int64_t now) {
        zCArray<zCString> names;
        zCArray<zCString> values;
        for (const auto& [name, value] : headers) {
            EXPECT_EQ(kSuccess, names.Add(zCString(name.c_str())));
            EXPECT_EQ(kSuccess, values.Add(zCString(value.c_str())));
        }
        return IsSignedResponse(request, names, values, bodyDigest, now);
    }
    TestUpdateKey key;
    const std::string body = "Results:[UPTODATE:YES%%]News:[]";
    const host::Sha256Digest digest = host::Sha256(reinterpret_cast<const uint8_t*>(body.data()), body.size());
};

TEST_F(SignedAnswers, OnlyAnUnexpiredSignatureOfTheKeyOverTheseBytesHolds) {
    const auto good = key.Signed(kRequest, {{"KVU-file", "a.kvu"}, {"KVU-expires", "1000"}}, body);
    EXPECT_TRUE(Check(kRequest, good, digest, 1000));
    // KVU-expires is the last second at which the answer holds: 1000 passes, 1001 does not. The
    // checks below use 10, so expiry is not what makes them fail.
    EXPECT_FALSE(Check(kRequest, good, digest, 1001));
    EXPECT_FALSE(Check(kRequest, good, host::Sha256(nullptr, 0), 10));
    auto changed = good;
    changed[0].second = "b.kvu";
    EXPECT_FALSE(Check(kRequest, changed, digest, 10));
    auto twice = good;
    // The signature is the last header of a signed answer, so this repeats it, and the pop_back
    // below removes it.
    twice.push_back(good.back());
    EXPECT_FALSE(Check(kRequest, twice, digest, 10));
    auto unsigned_ = good;
    unsigned_.pop_back();
    EXPECT_FALSE(Check(kRequest, unsigned_, digest, 10));
    EXPECT_FALSE(Check(kRequest, key.Signed(kRequest, {{"KVU-file", "a.kvu"}}, body), digest, 10));
    // Replaces the key for the rest of the test, so it has to come last; the untouched answer then
    // fails.
    SetUpdatePublicKey(ReleaseUpdatePublicKey());
    EXPECT_FALSE(Check(kRequest, good, digest, 10));
}

// A signed answer holds for the one request it was made for: replayed to a request with
// other parameters or another nonce, it fails.
TEST_F(SignedAnswers, AnAnswerHoldsOnlyForTheRequestItWasSignedFor) {
    const auto good = key.Signed(kRequest, {{"KVU-file", "a.kvu"}, {"KVU-expires", "1000"}}, body);
    const struct {
        const char* name;
        UpdateRequestBinding request;
        bool holds;
    } cases[] = {
        {"the same request", kRequest, true},
        {"another nonce", {kRequest.target, "ffeeddccbbaa99887766554433221100"}, false},
        {"another version", {"/KVU/news_v5.php?lang=en&version=2.4", kRequest.nonce}, false},
        {"another language", {"/KVU/news_v5.php?lang=fr&version=2.5", kRequest.nonce}, false},
        {"no nonce", {kRequest.target, ""}, false},
    };
    for (const auto& c : cases) EXPECT_EQ(Check(c.request, good, digest, 10), c.holds) << c.name;
    // Nor does a nonce that could end its line and begin another.
    const UpdateRequestBinding split{"/KVU/news_v5.php", "a\nkvu-type:update"};
    // This nonce would split its line into nonce:a and a separate kvu-type:update line. The answer
    // is signed for the very same request and is still refused.
    EXPECT_FALSE(Check(split, key.Signed(split, {{"KVU-file", "a.kvu"}, {"KVU-expires", "1000"}}, body), digest, 10));
}

TEST_F(SignedAnswers, AnExpiryMoreThanSevenDaysAheadIsRefused) {
    // A fixed time keeps the results independent of the clock. Both ends of the range count as
    // valid: an expiry equal to now holds and so does one exactly at the limit, while one second
    // beyond either end fails. The hundred years come to 3153600000 seconds, more than 32 bits can
    // hold with a sign, so that product starts from an int64_t.
    const int64_t now = 1700000000;
    const struct {
        int64_t ahead;
        bool holds;
    } cases[] = {{0, true}, {kUpdateAnswerLifetimeLimit, true}, {kUpdateAnswerLifetimeLimit + 1, false},
                 {int64_t(100) * 365 * 24 * 3600, false}, {-1, false}};
    for (const auto& c : cases) {
        const auto answer =
            key.Signed(kRequest, {{"KVU-file", "a.kvu"}, {"KVU-expires", std::to_string(now + c.ahead)}}, body);
        EXPECT_EQ(Check(kRequest, answer, digest, now), c.holds) << c.ahead;
    }
}

}  // namespace update_session_test
