/*
 * Checks how the answer to a news query is split into a Results block of key and value pairs and a
 * News block of items ended by two percent signs. Each test passes raw bytes to a transfer manager
 * and looks at the result code and at what the recorder received. Tests that set the state first
 * also check whether it moves on, which it does only once the answer was delivered and accepted.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/update/CKVUTransferManager.h"
#include "tests/app/update/UpdateRecorder.h"

namespace parse_results_test {

using Answer = std::vector<std::string>;

struct ParseResults : ::testing::Test {
    // Parses the bytes as a news answer; the result code.
    zResult Parse(const std::string& bytes) {
        zCMemFile body;
        if (!bytes.empty()) {
            EXPECT_EQ(kSuccess, body.WriteBytes(bytes.data(), int32_t(bytes.size())));
        }
        return manager.ParseResults(body);
    }
    UpdateRecorder recorder;
    CKVUTransferManager manager;
};

const std::string kExample = "Results:[UPTODATE:NO,LATESTVER:2.5,UPDATEURL:u%%]News:[one%%two%%]";

TEST_F(ParseResults, TheExampleAnswerGivesVersionLinkAndNews) {
    manager.state = CKVUTransferManager::kWaitingForNews;
    EXPECT_EQ(Parse(kExample), kSuccess);
    ASSERT_EQ(recorder.answers.size(), 1u);
    // The first entry joins version and up-to-date value as "2.5, NO", the second is the link, and
    // each news item follows as its own entry.
    EXPECT_EQ(recorder.answers[0], (Answer{"2.5, NO", "u", "one", "two"}));
    EXPECT_EQ(manager.state, CKVUTransferManager::kAnswerDelivered);
}

TEST_F(ParseResults, KeysAreUpperCasedButNotTrimmed) {
    EXPECT_EQ(Parse("Results:[uptodate:YES,latestver:3%%]News:[a%%]"), kSuccess);
    // A missing link is no error and leaves an empty entry, so the news still start at the third
    // place.
    EXPECT_EQ(recorder.answers.at(0), (Answer{"3, YES", "", "a"}));
    recorder.answers.clear();
    // The blank becomes part of the key, so no UPTODATE is found and the answer is refused.
    EXPECT_EQ(Parse("Results:[ UPTODATE:YES%%]News:[a%%]"), kStreamError);
    EXPECT_TRUE(recorder.answers.empty());
}

TEST_F(ParseResults, MalformedAnswersGive16AndDeliverNothing) {
    manager.state = CKVUTransferManager::kWaitingForNews;
    // In order: nothing at all, no Results block, a Results block left open, no keys, an empty
    // UPTODATE value, and no News block.
    for (const char* bytes : {"", "News:[a%%]", "Results:[UPTODATE:NO", "Results:[%%]News:[a%%]",
                              "Results:[UPTODATE:%%]News:[a%%]", "Results:[UPTODATE:NO%%]"}) {
        EXPECT_EQ(Parse(bytes), kStreamError) << bytes;
    }
    EXPECT_TRUE(recorder.messages.empty());
    EXPECT_EQ(manager.state, CKVUTransferManager::kWaitingForNews);
}

TEST_F(ParseResults, Utf16ItemsFollowTheirMark) {
    std::string bytes = "Results:[UPTODATE:NO%%]News:[";
    // The length of 8 is given because the text holds zero bytes, which would otherwise end it:
    // two for the mark, four for the letters, two for the percent signs. Each item is decoded by
    // its own mark, while the separators stay single bytes.
    bytes += std::string("\xFE\xFF\x00h\x00i%%", 8);      // big-endian "hi"
    bytes += std::string("\xFF\xFEo\x00k\x00%%", 8);      // little-endian "ok"
    bytes += "]";
    EXPECT_EQ(Parse(bytes), kSuccess);
    EXPECT_EQ(recorder.answers.at(0), (Answer{", NO", "", "hi", "ok"}));
}

TEST_F(ParseResults, ALastItemWithoutClosingBracketRunsToTheEnd) {
    // The last item has neither percent signs nor a bracket after it and is still kept.
    EXPECT_EQ(Parse("Results:[UPTODATE:NO%%]News:[one%%tail"), kSuccess);
    EXPECT_EQ(recorder.answers.at(0), (Answer{", NO", "", "one", "tail"}));
}

TEST_F(ParseResults, TheTextEndsAtTheFirstNulButTheNewsReadOn) {
    // The zero byte is dropped and reading goes on after it, so x and y join to one item.
    std::string bytes = "Results:[UPTODATE:NO%%]News:[x";
    bytes += '\0';
    bytes += "y%%]";
    EXPECT_EQ(Parse(bytes), kSuccess);
    EXPECT_EQ(recorder.answers.at(0), (Answer{", NO", "", "xy"}));
}

TEST_F(ParseResults, AMebibyteIsParsedAndOneByteMoreIs16) {
    std::string bytes = kExample;
    // 1048576 is 1024 times 1024, the largest size accepted. The blanks added after the closing
    // bracket do not change the answer.
    bytes.resize(1048576, ' ');
    EXPECT_EQ(Parse(bytes), kSuccess);
    bytes += ' ';
    EXPECT_EQ(Parse(bytes), kStreamError);
    EXPECT_EQ(recorder.answers.size(), 1u);
}

TEST_F(ParseResults, ARefusedAnswerLeavesTheStateAndIsReturned) {
    manager.state = CKVUTransferManager::kWaitingForNews;
    // The recorder answers the results message with 7. That code has to come back from the parse,
    // and the state may not move to delivered.
    recorder.failOn = kMsgUpdateResults;
    recorder.failWith = 7;
    EXPECT_EQ(Parse(kExample), 7);
    EXPECT_EQ(manager.state, CKVUTransferManager::kWaitingForNews);
}

}  // namespace parse_results_test
