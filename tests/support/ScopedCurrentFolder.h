#pragma once
// Makes the folder the process's current folder for its lifetime, as a program started
// from there has it.

#include <filesystem>
#include <string>

class ScopedCurrentFolder {
public:
    explicit ScopedCurrentFolder(const std::string& folder) : was_(std::filesystem::current_path()) {
        std::filesystem::current_path(folder);
    }
    ~ScopedCurrentFolder() {
        std::error_code ignored;
        std::filesystem::current_path(was_, ignored);
    }
    ScopedCurrentFolder(const ScopedCurrentFolder&) = delete;
    ScopedCurrentFolder& operator=(const ScopedCurrentFolder&) = delete;

private:
    std::filesystem::path was_;
};
