#include "tests/support/TempFolder.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

TempFolder::TempFolder() {
    std::error_code error;
    std::string pattern = (std::filesystem::temp_directory_path(error) / "zorvik-XXXXXX").string();
    if (error) pattern = "/tmp/zorvik-XXXXXX";
    // mkdtemp fills in the X's inside pattern itself. When it fails, path_ stays empty and the
    // destructor removes nothing.
    if (mkdtemp(pattern.data())) path_ = pattern;
}

TempFolder::~TempFolder() {
    if (path_.empty()) return;
    // With an error code remove_all reports failures there, not by throwing from a destructor.
    std::error_code error;
    std::filesystem::remove_all(path_, error);
}
