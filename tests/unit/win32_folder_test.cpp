// The output folder on Windows (built for Windows only, and run under
// Wine): the run holds it, so it cannot be renamed or removed while the
// run writes there, and it can once the run has let it go.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <system_error>

#include "core/folder_walk.h"
#include "core/opening.h"
#include "core/output_target.h"
#include "core/system.h"

namespace ears {
namespace {

TEST(win32_folder, a_held_folder_cannot_be_renamed_until_it_is_let_go) {
    const std::filesystem::path base = std::filesystem::temp_directory_path() / "ears-held-folder";
    std::filesystem::remove_all(base);
    // Gone again however the test ends.
    struct removed_at_end {
        std::filesystem::path path;
        ~removed_at_end() {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
    } const cleanup {base};
    std::filesystem::create_directories(base / "www");
    const std::string www = (base / "www").string();
    std::error_code renamed;
    {
        const result<folder_handle> held = open_folder_checked(real_system().files, www);
        ASSERT_TRUE(held.ok());
        std::filesystem::rename(base / "www", base / "moved", renamed);
        EXPECT_TRUE(renamed) << "renamed while held";
        // Its names are still made in it.
        result<file_handle> made = file_handle::open(real_system(), held->id(), "o.txt", open_mode::create_new);
        ASSERT_TRUE(made.ok());
        EXPECT_TRUE(made->close().ok());
    }
    EXPECT_TRUE(std::filesystem::exists(base / "www" / "o.txt"));
    std::filesystem::rename(base / "www", base / "moved", renamed);
    EXPECT_FALSE(renamed) << "still held: " << renamed.message();
}

}  // namespace
}  // namespace ears
