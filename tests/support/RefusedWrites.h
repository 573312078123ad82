#pragma once
// A door that writes a file, run in a child process where the system refuses the file
// as it would past the file size limit (EFBIG), on a full disk (ENOSPC) or in a folder
// that refuses new files (EACCES), whoever runs the test: the limit goes with the child,
// and the other two are a filter of the child's system calls, so neither a mount nor a
// user without rights is needed.

#include <cstdint>
#include <functional>
#include <string>

class zCStringTable;

enum class WriteRefusal {
    kTooLarge,  // every write to a file past its first 8 bytes
    kDiskFull,  // every write to the first file the door makes or opens
    kRefused,   // every file made, from the start of the door on
};

struct RefusedWrite {
    const char* name;
    WriteRefusal refusal;
    uint32_t reasonId;  // the words of the reason the program gives for it
};

// The three, with the reasons "the file is too large for the place it is saved in.",
// "the disk is full." and "permission denied.".
extern const RefusedWrite kRefusedWrites[3];

// Runs `body` in a child process, whose limits and system call filters go with it, and
// answers the text it returns; a child that did not end by itself adds how it ended.
std::string RunInChild(const std::function<std::string()>& body);
// Runs `door` in a child under the refusal and answers the text it returns.
std::string RunRefusingWrites(WriteRefusal refusal, const std::function<std::string()>& door);

// "“name” could not be saved: why" in the table's words, the reason's id given: how every
// door tells a write that failed.
std::string NotSavedText(const zCStringTable& table, const std::string& name, uint32_t reasonId);
// Copies the texts NotSavedText takes (and the title of a file not written) from the
// shipped table at the path into a test's own table; false when it cannot be read.
bool AddNotSavedTexts(zCStringTable& table, const std::string& shipped);
