#pragma once
// The tag of the chunk a widget's parser is given. Parsers only compare it with the
// tags they read; while a CChunkTagTally is open on the thread, every tag it is
// compared with is noted. A record holding one chunk that no parser reads then lists
// every tag its class's chain of parsers reads, straight from the parsers themselves.

#include <cstdint>
#include <vector>

class CChunkTag {
public:
    explicit constexpr CChunkTag(uint32_t value) : value_(value) {}
    // For handing a tag that was matched on (to the effect factory).
    constexpr uint32_t Value() const { return value_; }
    friend bool operator==(CChunkTag asked, uint32_t known) {
        NoteCompared(known);
        return asked.value_ == known;
    }

private:
    static void NoteCompared(uint32_t known);
    uint32_t value_;
};

class CChunkTagTally {
public:
    // Listens on this thread until destroyed; an inner tally hides the outer one.
    CChunkTagTally();
    ~CChunkTagTally();
    CChunkTagTally(const CChunkTagTally&) = delete;
    CChunkTagTally& operator=(const CChunkTagTally&) = delete;

    // Every tag a parser compared with, in order, repeats included.
    std::vector<uint32_t> compared;

private:
    CChunkTagTally* outer_;
};
